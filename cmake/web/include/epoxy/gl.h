// The web build draws with WebGL 2, which is OpenGL ES 3.0: its header stands in for the
// desktop loader's.
#pragma once
#include <GLES3/gl3.h>

// The glTF reader's code, built once.
#define TINYGLTF_IMPLEMENTATION
#include "assets/gltf_reader.h"

#pragma once
// Store 3 ("Store_3"): orange press, wheat mill, blender and the pizza machine (flour and tomato).
#include "production/ConverterMachine.h"

namespace game {

class Orange : public ConverterMachineT<Section3, Section3, 1> {};
class WheatMill_Store3 : public ConverterMachineT<Section3, Section3, 1> {};
class Machine_Blender_Store3 : public ConverterMachineT<Section3, Section3, 1> {};
class Pizza : public ConverterMachineT<Section3, Section3, 2> {};

}  // namespace game

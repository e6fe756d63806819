#pragma once
// Store 2 ("Store_2"): the first section's chickens, the second section's juicer, and the latte
// machine that takes the first section's coffee and milk and makes a second-section good.
#include "production/ConverterMachine.h"

namespace game {

class Chicken_Store2 : public ConverterMachineT<Section2A, Section2A, 1> {};
class AppleAndCarrot : public ConverterMachineT<Section2B, Section2B, 2> {};
class CoffeeAndMilk : public ConverterMachineT<Section2A, Section2B, 2> {};

}  // namespace game

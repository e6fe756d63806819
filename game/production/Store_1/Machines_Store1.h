#pragma once
// Store 1 ("Game"): the chicken station eats the farmer's feed and lays eggs.
#include "production/ConverterMachine.h"

namespace game {

class Chicken : public ConverterMachineT<Section1, Section1, 1> {};

}  // namespace game

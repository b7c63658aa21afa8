#pragma once
// The steering keys of the shipped settings: w d s a, the arrows, i l k j, 8 6 5 4.

#include "pc/keyboard/steering_keys.h"

inline SteeringKeys ShippedSteeringKeys() {
    SteeringKeys keys{};
    keys[1] = {0, 'w', 'd', 's', 'a'};
    keys[2] = {0, 72, 77, 80, 75};
    keys[3] = {0, 'i', 'l', 'k', 'j'};
    keys[4] = {0, '8', '6', '5', '4'};
    return keys;
}

#pragma once

#include <cstdint>
#include <string>

// An integer as the trainer writes it on the screen and in the settings file: "-" or a blank
// in the sign's place, then the digits (" 800", "-999", "-32768").
std::string integerText(std::int16_t value);

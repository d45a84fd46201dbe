/*
 * Declares a text conversion that returns its result as a new string.
 */
#pragma once
#include <string>
#include <string_view>
std::string toUpperAscii(std::string_view);

// Turns the two scheme commands read from the registry into the status lines.
#pragma once

#include <string>

#include "common/types.h"

struct StatusCaptions {
    std::u16string statunreal;
    std::u16string statut2k3;
};

// The command's text after its last backslash, less every " \"%1\"".
std::u16string commandTail(const RegValue& command);

StatusCaptions statusCaptions(const RegValue& unrealCommand, const RegValue& ut2k3Command);

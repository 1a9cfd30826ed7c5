#pragma once
// The project's one error type. Every failure a user can meet (a damaged file, a refused
// write, an unknown table) is raised as ostrel::Error with a message that says what failed,
// in which file and, where it applies, at which record or offset.

#include <stdexcept>
#include <string>

namespace ostrel {

class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace ostrel

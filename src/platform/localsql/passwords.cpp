// The table passwords, one registry shared by all connections.
#include "platform/localsql/binding.h"
#include "platform/localsql/connection.h"

namespace localsql {

namespace {

// The table passwords tried on encrypted tables and whether they are checked. Tables are
// read on one thread only (the viewer's UI thread; ostrel-cli has no other), so the registry
// has a single owner and no lock.
struct PasswordRegistry {
    std::vector<std::string> passwords;
    bool check = true;
};

PasswordRegistry& passwordRegistry() {
    static PasswordRegistry registry;
    return registry;
}

}  // namespace

paradox::OpenOptions openOptions() {
    const PasswordRegistry& registry = passwordRegistry();
    paradox::OpenOptions options;
    options.passwords = registry.passwords;
    options.checkPassword = registry.check;
    return options;
}

void clearPasswords() {
    passwordRegistry().passwords.clear();
}

void registerPassword(const std::string& password) {
    passwordRegistry().passwords.push_back(password);
}

std::vector<std::string> registeredPasswords() {
    return passwordRegistry().passwords;
}

void setPasswordCheck(bool check) {
    passwordRegistry().check = check;
}

}  // namespace localsql

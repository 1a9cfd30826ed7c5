#pragma once
// What the files of the SQL binding share among themselves; the binding's API is connection.h.

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

#include "platform/paradox/table.h"

struct sqlite3_module;

namespace localsql {

// How table files are opened: with the registered passwords, checked or not (passwords.cpp).
paradox::OpenOptions openOptions();

// quoted with every doubled apostrophe made single again: the text quotedName gave it.
std::string unquotedName(std::string_view quoted);

inline bool equalNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// The virtual-table module that shows a table file as a read-only table (table_module.h);
// its client data is the Connection whose tables it shows, registered under kTableModuleName.
inline constexpr char kTableModuleName[] = "ostrel_table";
const sqlite3_module& tableModule();
// The statement that declares the table name over the file at path in the temporary schema.
std::string tableDeclaration(const std::string& name, const std::string& path);
// The field type of a column the module declared; false for any other column (an expression).
bool fieldTypeOfDeclared(const char* declared, paradox::FieldType& type);

}  // namespace localsql

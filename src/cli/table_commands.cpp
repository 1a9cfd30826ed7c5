// ostrel-cli table and schema: dump a table file as tab-separated text, or its layout.

#include <cstdio>
#include <string>

#include "cli/commands.h"
#include "platform/core/error.h"
#include "platform/files/native_name.h"
#include "platform/files/safe_io.h"
#include "platform/paradox/table.h"

namespace {

// This removes --password and its value from args. Only a null result turns password checking off.
// A given password, even an empty one, becomes the only candidate tried.
paradox::OpenOptions optionsFrom(QStringList& args) {
    paradox::OpenOptions options;
    const QString password = takeOption(args, "--password");
    if (password.isNull()) {
        options.checkPassword = false;
    } else {
        options.passwords.push_back(password.toStdString());
    }
    return options;
}

// The table file of a command: a regular file (no folder, FIFO or device), whose header
// is read and checked before anything else of it, so that what is no table is refused at
// once whatever its size.
std::string tableArgument(const QStringList& args) {
    expectArguments(args, 1);
    files::requireRegularFile(args.first(), QStringLiteral("a table file"));
    // The path is converted to the system's file name form before it is handed to the paradox
    // readers.
    return files::systemNameString(args.first());
}

int runTable(const QStringList& arguments) {
    QStringList args = arguments;
    const paradox::OpenOptions options = optionsFrom(args);
    const std::string path = tableArgument(args);
    // The header is read first without checking the password. A file that is no table, or a broken
    // one, then fails on its header before any password error or full read.
    paradox::OpenOptions headerOnly = options;
    headerOnly.checkPassword = false;
    (void)paradox::readTableInfo(path, headerOnly);
    // The full read checks the password only if optionsFrom enabled it.
    auto table = paradox::readTable(path, options);
    const auto& fields = table->info().fields;
    TsvOut out;
    for (const paradox::FieldInfo& f : fields)
        out.field(f.name);
    out.endLine();
    // Cells are taken column by column at row r, so every line has one field per header column.
    for (std::size_t r = 0; r < table->rowCount(); ++r) {
        for (std::size_t c = 0; c < fields.size(); ++c)
            out.field(paradox::formatValueTsv(table->column(c), r));
        out.endLine();
    }
    return 0;
}

int runSchema(const QStringList& arguments) {
    QStringList args = arguments;
    const std::string path = tableArgument(args);
    paradox::OpenOptions options;
    options.checkPassword = false;
    const paradox::TableInfo info = paradox::readTableInfo(path, options);
    // The version is kept as a two-digit number. For example, 70 prints "7.0" and 45 prints "4.5".
    std::printf("version\t%d.%d\n", info.fileVersion / 10, info.fileVersion % 10);
    std::printf("codepage\t%d\n", info.codePage);
    std::printf("encrypted\t%s\n", info.encrypted ? "yes" : "no");
    std::printf("records\t%u\n", info.recordCount);
    std::printf("fields\t%zu\n", info.fields.size());
    for (const paradox::FieldInfo& f : info.fields) {
        // Only BCD fields get a fourth column, holding their digit count.
        if (f.type == paradox::FieldType::Bcd)
            std::printf("%s\t%s\t%d\t%d\n", f.name.c_str(), paradox::fieldTypeName(f.type), f.size,
                        f.bcdDigits);
        else
            std::printf("%s\t%s\t%d\n", f.name.c_str(), paradox::fieldTypeName(f.type), f.size);
    }
    return 0;
}

// Both commands register at static initialisation; the usage text is their only argument synopsis.
CommandRegistrar tableCommand{
    {"table", "FILE [--password P]",
     "print a table as tab-separated text (with --password: check it as the viewer does)",
     runTable}};
CommandRegistrar schemaCommand{
    {"schema", "FILE",
     "print a table's format version, code page, encryption, record count and fields", runSchema}};

}  // namespace

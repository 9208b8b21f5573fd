/*
 * Builds a database file in its own folder, runs SQL on it and deletes both at the end. The
 * constructors create the file first, and the first statement then opens the connection through
 * adminSession(), which the other helpers share. connectionParams() decides at each connect
 * whether the way leads to the file directly or through a server, so serveThrough() only has to
 * drop the connection and remember the server. The session is closed before the folder is removed,
 * on failure as well as at the end.
 */
#include "support/TempDatabase.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "firebird/Query.h"
#include "support/DatabaseFile.h"
#include "support/FirebirdServer.h"
#include "support/IsqlScript.h"

#ifndef VORN_SOURCE_DIR
#error "VORN_SOURCE_DIR must name the source tree"
#endif

namespace test_support {
namespace {

std::filesystem::path makeTempFolder()
{
    // mkdtemp replaces the X's in this buffer, so afterwards it holds the name of the folder
    // really made.
    std::string pattern = (std::filesystem::temp_directory_path() / "vorn-db-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    return pattern;
}

std::string readFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + file.string());
    std::ostringstream text;
    // An empty file inserts nothing and sets the stream's fail bit, but str() still gives an empty
    // text, which runs as a script without statements.
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TempDatabase::TempDatabase(Contents contents) : folder_(makeTempFolder())
{
    try {
        createDatabaseFile(path());
        executeScriptFile(sourceDir() / "db" / "schema.sql");
        if (contents == Contents::SchemaAndDemoData)
            executeScriptFile(sourceDir() / "db" / "demo_data.sql");
    } catch (...) {
        // The destructor does not run for an object whose constructor threw, so the same clean-up
        // is done here. The error code keeps a failed removal from throwing and hiding the first
        // error.
        admin_.disconnect();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
        throw;
    }
}

TempDatabase::TempDatabase(const std::vector<std::string>& statements) : folder_(makeTempFolder())
{
    try {
        createDatabaseFile(path());
        for (const std::string& sql : statements)
            execute(sql);
    } catch (...) {
        admin_.disconnect();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
        throw;
    }
}

TempDatabase::~TempDatabase()
{
    // Needed here because admin_ itself is destroyed only after this body, when the folder would
    // already be gone.
    admin_.disconnect();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

std::filesystem::path TempDatabase::sourceDir() { return VORN_SOURCE_DIR; }

firebird::ConnectionParams TempDatabase::connectionParams(const std::string& userName) const
{
    if (server_)
        return server_->connectionParams(path(), userName);
    return firebird::ConnectionParams{userName, "", path().string()};
}

void TempDatabase::serveThrough(const FirebirdServer& server)
{
    admin_.disconnect();
    // Only the address is kept. The next use of adminSession() finds no connection and opens one
    // through this server.
    server_ = &server;
}

firebird::DatabaseSession& TempDatabase::adminSession()
{
    // Checked on every call, so work can go on after disconnectAdmin() or serveThrough() without
    // an explicit reconnect.
    if (!admin_.connected())
        admin_.connect(connectionParams("SYSDBA"));
    return admin_;
}

void TempDatabase::execute(const std::string& sql)
{
    firebird::Query query(adminSession());
    query.runStatement(sql);
}

void TempDatabase::executeScript(std::string_view script)
{
    firebird::Query query(adminSession());
    for (const std::string& sql : splitIsqlScript(script))
        query.runStatement(sql);
}

void TempDatabase::executeScriptFile(const std::filesystem::path& file) { executeScript(readFile(file)); }

std::vector<std::vector<std::string>> TempDatabase::rows(const std::string& select)
{
    firebird::Query query(adminSession());
    query.openSelect(select);
    std::vector<std::vector<std::string>> result;
    // The query stands on its first row once opened, so the end is tested before the first next();
    // an empty result skips the loop.
    for (; !query.eof(); query.next()) {
        std::vector<std::string>& row = result.emplace_back();
        for (unsigned i = 0; i < query.columnCount(); ++i)
            row.push_back(query.columnAsString(i));
    }
    return result;
}

std::string TempDatabase::scalar(const std::string& select)
{
    const auto result = rows(select);
    // Tells a missing row from a null field, which comes back as an empty text.
    if (result.empty() || result.front().empty())
        throw std::runtime_error("no row from: " + select);
    return result.front().front();
}

void TempDatabase::bulkInsert(const std::string& sql, std::size_t rowCount,
                              const std::function<void(firebird::PreparedStatement&, std::size_t)>& bind)
{
    firebird::DatabaseSession& session = adminSession();
    // One transaction makes the rows all or nothing: an exception from bind, execute or commit
    // rolls back and is passed on.
    session.startTransaction();
    try {
        // Prepared once and executed for each row. It lives inside the try block, so it is already
        // destroyed when the handler rolls back.
        firebird::PreparedStatement statement(session, sql);
        for (std::size_t i = 0; i < rowCount; ++i) {
            bind(statement, i);
            statement.execute();
        }
        session.commit();
    } catch (...) {
        session.rollback();
        throw;
    }
}

}  // namespace test_support

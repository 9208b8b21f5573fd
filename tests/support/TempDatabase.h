#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "firebird/DatabaseSession.h"
#include "firebird/PreparedStatement.h"

namespace test_support {

class FirebirdServer;

// A fresh back-office database file, VURADEZ.GDB, in a fresh temporary
// folder, made with the embedded engine (dialect 3, character set NONE,
// page size 8192). The folder and everything in it go away with the object.
//
// Helpers run SQL as SYSDBA through a session of the fixture's own, each
// statement committed as it runs.
//
// After serveThrough(server) the file is reached only through that server:
// once a server holds it, the embedded engine in this process cannot open it.
class TempDatabase {
public:
    enum class Contents { Schema, SchemaAndDemoData };

    // The project's schema (db/schema.sql), optionally with the demo rows.
    explicit TempDatabase(Contents contents = Contents::Schema);
    // An empty database, then these statements in order.
    explicit TempDatabase(const std::vector<std::string>& statements);
    ~TempDatabase();
    TempDatabase(const TempDatabase&) = delete;
    TempDatabase& operator=(const TempDatabase&) = delete;

    static constexpr const char* kFileName = "VURADEZ.GDB";
    static constexpr const char* kProgramUser = "BVTTOY";

    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path path() const { return folder_ / kFileName; }
    // Parameters that open this file as the given user: in-process with an
    // empty password, or, once served, through the server with the user's
    // password there.
    firebird::ConnectionParams connectionParams(const std::string& userName = kProgramUser) const;

    // From now on the fixture's own session, and connectionParams(), go
    // through the server (the fixture's as SYSDBA). Drops the embedded
    // connection first so the server can open the file. The server must
    // outlive this object.
    void serveThrough(const FirebirdServer& server);

    void execute(const std::string& sql);
    void executeScript(std::string_view script);
    void executeScriptFile(const std::filesystem::path& file);

    // Every row of a select, each field as text (null as the empty text).
    std::vector<std::vector<std::string>> rows(const std::string& select);
    // The first field of the first row; throws when there is no row.
    std::string scalar(const std::string& select);

    // Runs an INSERT (or any statement) with '?' parameters once per row in
    // one transaction; bind sets the parameters of row i.
    void bulkInsert(const std::string& sql, std::size_t rowCount,
                    const std::function<void(firebird::PreparedStatement&, std::size_t)>& bind);

    // The fixture's own SYSDBA session, connected on first use.
    firebird::DatabaseSession& adminSession();
    // Drops the fixture's own connection, e.g. before copying the file.
    void disconnectAdmin() { admin_.disconnect(); }

    // Source tree root, for db/*.sql.
    static std::filesystem::path sourceDir();

private:
    std::filesystem::path folder_;
    const FirebirdServer* server_ = nullptr;
    firebird::DatabaseSession admin_;
};

}  // namespace test_support

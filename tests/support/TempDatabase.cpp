#include "support/TempDatabase.h"

#include <firebird/Interface.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "support/IsqlScript.h"
#include "update/Query.h"

#ifndef VORN_SOURCE_DIR
#error "VORN_SOURCE_DIR must name the source tree"
#endif

namespace test_support {
namespace {

std::filesystem::path makeTempFolder()
{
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
    text << in.rdbuf();
    return text.str();
}

std::string statusText(Firebird::IStatus* status)
{
    char buffer[2048];
    const unsigned length = Firebird::fb_get_master_interface()->getUtilInterface()->formatStatus(
        buffer, sizeof buffer, status);
    return std::string(buffer, length < sizeof buffer ? length : sizeof buffer - 1);
}

}  // namespace

TempDatabase::TempDatabase(Contents contents) : folder_(makeTempFolder())
{
    try {
        create();
        executeScriptFile(sourceDir() / "db" / "schema.sql");
        if (contents == Contents::SchemaAndDemoData)
            executeScriptFile(sourceDir() / "db" / "demo_data.sql");
    } catch (...) {
        admin_.disconnect();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
        throw;
    }
}

TempDatabase::TempDatabase(const std::vector<std::string>& statements) : folder_(makeTempFolder())
{
    try {
        create();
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
    admin_.disconnect();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

std::filesystem::path TempDatabase::sourceDir() { return VORN_SOURCE_DIR; }

void TempDatabase::create()
{
    Firebird::IMaster* master = Firebird::fb_get_master_interface();
    Firebird::IStatus* raw = master->getStatus();
    Firebird::ThrowStatusWrapper status(raw);
    Firebird::IXpbBuilder* dpb = nullptr;
    Firebird::IProvider* dispatcher = master->getDispatcher();
    try {
        dpb = master->getUtilInterface()->getXpbBuilder(&status, Firebird::IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&status, isc_dpb_user_name, "SYSDBA");
        dpb->insertInt(&status, isc_dpb_page_size, 8192);
        dpb->insertInt(&status, isc_dpb_sql_dialect, 3);
        dpb->insertString(&status, isc_dpb_set_db_charset, "NONE");
        dpb->insertString(&status, isc_dpb_lc_ctype, "NONE");
        // A throwaway file: no need to wait for the disk on every commit.
        dpb->insertInt(&status, isc_dpb_force_write, 0);
        Firebird::IAttachment* attachment = dispatcher->createDatabase(
            &status, path().c_str(), dpb->getBufferLength(&status), dpb->getBuffer(&status));
        attachment->detach(&status);
        dpb->dispose();
        dispatcher->release();
        raw->dispose();
    } catch (const Firebird::FbException& e) {
        const std::string message = statusText(e.getStatus());
        if (dpb)
            dpb->dispose();
        dispatcher->release();
        raw->dispose();
        throw update::DatabaseError(message);
    }
}

update::ConnectionParams TempDatabase::connectionParams(const std::string& userName) const
{
    return update::ConnectionParams{userName, "", path().string()};
}

update::DatabaseSession& TempDatabase::adminSession()
{
    if (!admin_.connected())
        admin_.connect(connectionParams("SYSDBA"));
    return admin_;
}

void TempDatabase::execute(const std::string& sql)
{
    update::Query query(adminSession());
    query.runStatement(sql);
}

void TempDatabase::executeScript(std::string_view script)
{
    update::Query query(adminSession());
    for (const std::string& sql : splitIsqlScript(script))
        query.runStatement(sql);
}

void TempDatabase::executeScriptFile(const std::filesystem::path& file) { executeScript(readFile(file)); }

std::vector<std::vector<std::string>> TempDatabase::rows(const std::string& select)
{
    update::Query query(adminSession());
    query.openSelect(select);
    std::vector<std::vector<std::string>> result;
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
    if (result.empty() || result.front().empty())
        throw std::runtime_error("no row from: " + select);
    return result.front().front();
}

void TempDatabase::bulkInsert(const std::string& sql, std::size_t rowCount,
                              const std::function<void(update::PreparedStatement&, std::size_t)>& bind)
{
    update::DatabaseSession& session = adminSession();
    session.startTransaction();
    try {
        update::PreparedStatement statement(session, sql);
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

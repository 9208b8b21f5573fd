/*
 * Creates a database through Firebird's client interface inside the calling process, with no
 * server involved. The creation settings are gathered in a parameter block, handed to the
 * provider, and the resulting attachment is closed at once, leaving just the file. Engine errors
 * arrive as FbException and leave as DatabaseError, after the interface objects have been
 * released.
 */
#include "support/DatabaseFile.h"

#include <firebird/Interface.h>

#include <string>

#include "firebird/DatabaseSession.h"

namespace test_support {
namespace {

std::string statusText(Firebird::IStatus* status)
{
    char buffer[2048];
    const unsigned length = Firebird::fb_get_master_interface()->getUtilInterface()->formatStatus(
        buffer, sizeof buffer, status);
    // formatStatus() may report a length that does not fit the buffer, so the copy is capped at
    // 2047 characters.
    return std::string(buffer, length < sizeof buffer ? length : sizeof buffer - 1);
}

}  // namespace

void createDatabaseFile(const std::filesystem::path& file)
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
        dpb->insertInt(&status, isc_dpb_force_write, 0);
        Firebird::IAttachment* attachment = dispatcher->createDatabase(
            &status, file.c_str(), dpb->getBufferLength(&status), dpb->getBuffer(&status));
        attachment->detach(&status);
        dpb->dispose();
        dispatcher->release();
        raw->dispose();
    } catch (const Firebird::FbException& e) {
        // The text has to be copied out before raw is disposed, because the status holding it
        // belongs to raw.
        const std::string message = statusText(e.getStatus());
        // dpb is still null if getXpbBuilder() itself threw.
        if (dpb)
            dpb->dispose();
        dispatcher->release();
        raw->dispose();
        throw firebird::DatabaseError(message);
    }
}

}  // namespace test_support

/*
 * Changes the forced-writes setting of a database file by attaching to it once with the setting
 * among the attach parameters; no SQL is run. A Firebird error is thrown on as std::runtime_error
 * with the engine's text, after the builder, provider and status are released.
 */
#include "ForcedWrites.h"

#include <firebird/Interface.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace update_bench {

void setForcedWrites(const std::filesystem::path& databaseFile, bool on)
{
    using namespace Firebird;
    IMaster* master = fb_get_master_interface();
    IStatus* raw = master->getStatus();
    ThrowStatusWrapper status(raw);
    // Stays null until the builder exists, so the handler can tell whether there is one to dispose
    // of.
    IXpbBuilder* dpb = nullptr;
    IProvider* provider = master->getDispatcher();
    try {
        // The flag is kept in the file's header; an owner's attachment sets it.
        dpb = master->getUtilInterface()->getXpbBuilder(&status, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&status, isc_dpb_user_name, "SYSDBA");
        dpb->insertInt(&status, isc_dpb_force_write, on ? 1 : 0);
        IAttachment* attachment = provider->attachDatabase(&status, databaseFile.c_str(), dpb->getBufferLength(&status),
                                                           dpb->getBuffer(&status));
        // The attach has already done the work, so the attachment is closed at once.
        attachment->detach(&status);
    } catch (const FbException& e) {
        char text[1024];
        const unsigned length = master->getUtilInterface()->formatStatus(text, sizeof text, e.getStatus());
        if (dpb) dpb->dispose();
        provider->release();
        raw->dispose();
        throw std::runtime_error(std::string(text, std::min<std::size_t>(length, sizeof text - 1)));
    }
    dpb->dispose();
    provider->release();
    raw->dispose();
}

}  // namespace update_bench

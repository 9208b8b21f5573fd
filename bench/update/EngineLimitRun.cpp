/*
 * Times how fast the engine itself can do the pass's reads and writes through Firebird's own
 * interface, with the new prices worked out beforehand. Messages turns the planned updates into
 * filled buffers before the clock starts; then one transaction goes through the three tables,
 * fetching the priced rows to the end and executing one prepared update per planned change. The
 * plan, both statement arrays and the input lists share one table index, so their order must
 * agree. A Message only borrows its metadata from Messages, which must outlive the executes.
 */
#include "Dataset.h"
#include "Stopwatch.h"
#include "Variants.h"

#include "update/PriceLiteral.h"

#include <firebird/Interface.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

namespace update_bench {
namespace {

using namespace Firebird;

constexpr unsigned kDialect = 3;
constexpr unsigned kCharsetNone = 0;
// Firebird writes decimal places as a zero or negative scale (two decimals are -2), so a positive
// key cannot collide with a real scale in the layout map.
constexpr int kTextPrice = 1;  // metadata key for a price sent as text instead of a scaled integer

// Indexed by table in the order of Dataset::tables: departments, PLUs, scanned PLUs. Only the last
// also reads M_DEPARTMENT, which a scanned PLU may defer to for its tax code.
const char* const selects[] = {
    "SELECT M_MENUCODE, M_CODE, M_Price, M_PROGRAM FROM MAS_DEPARTMENT WHERE M_Price > 0",
    "SELECT M_MENUCODE, M_CODE, M_Price, M_PROGRAM FROM MAS_PLU WHERE M_Price > 0",
    "SELECT M_MENUCODE, M_CODE, M_Price, M_PROGRAM, M_DEPARTMENT FROM MAS_SCAN_PLU WHERE M_Price > 0",
};
// Same order as the selects. The three parameters are fields 0, 1 and 2 of a Message: price, menu
// code, code.
const char* const updates[] = {
    "UPDATE MAS_DEPARTMENT SET M_Price = ? WHERE M_MENUCODE = ? AND M_CODE = ?",
    "UPDATE MAS_PLU SET M_Price = ? WHERE M_MENUCODE = ? AND M_CODE = ?",
    "UPDATE MAS_SCAN_PLU SET M_Price = ? WHERE M_MENUCODE = ? AND M_CODE = ?",
};

std::string statusText(IStatus* status)
{
    char buffer[2048];
    // The reported length is clamped below, so the string stays within the buffer however long the
    // message is.
    const unsigned length = fb_get_master_interface()->getUtilInterface()->formatStatus(buffer, sizeof buffer, status);
    return std::string(buffer, std::min<std::size_t>(length, sizeof buffer - 1));
}

// One update's input, laid out and filled before the clock starts.
struct Message {
    // Not owned: messages of one price layout share it, and Messages releases it.
    IMessageMetadata* metadata;
    std::vector<unsigned char> bytes;
};

// Builds the input messages and owns their layouts, one per price key, until it is destroyed.
class Messages {
public:
    Messages(IMaster* master, ThrowStatusWrapper* status) : master_(master), status_(status) {}
    ~Messages()
    {
        for (auto& [key, metadata] : layouts_) metadata->release();
    }

    // The price travels as the product binds it: an exact numeric where the
    // text is one, else the text for the engine to convert.
    Message make(const PlannedUpdate& update)
    {
        const auto exact = update::exactNumericOf(update.priceText);
        IMessageMetadata* metadata = layout(exact ? exact->scale : kTextPrice);
        // The buffer starts zeroed, and a zero null indicator means "not null" to Firebird, so the
        // indicators need no writing.
        Message message{metadata, std::vector<unsigned char>(metadata->getMessageLength(status_))};
        if (exact) {
            std::memcpy(at(message, 0), &exact->digits, sizeof exact->digits);
        } else {
            putText(message, 0, update.priceText);
        }
        putText(message, 1, update.menuCode);
        putText(message, 2, update.code);
        return message;
    }

private:
    unsigned char* at(Message& message, unsigned field)
    {
        return message.bytes.data() + message.metadata->getOffset(status_, field);
    }

    // Writes a VARYING value: a two-byte length, then the characters without a terminator. The
    // text must fit the length layout() declares, 32 bytes for a price and 30 for a key.
    void putText(Message& message, unsigned field, const std::string& text)
    {
        const auto length = static_cast<std::uint16_t>(text.size());
        unsigned char* place = at(message, field);
        std::memcpy(place, &length, sizeof length);
        std::memcpy(place + sizeof length, text.data(), text.size());
    }

    // Finds or builds the metadata for one kind of price. Prices with the same scale share one
    // layout: two prices sent at scale -2 both get the entry under key -2, while a price sent as
    // text gets the entry under kTextPrice.
    IMessageMetadata* layout(int priceKey)
    {
        if (auto found = layouts_.find(priceKey); found != layouts_.end()) return found->second;
        IMetadataBuilder* builder = master_->getMetadataBuilder(status_, 3);
        if (priceKey == kTextPrice) {
            builder->setType(status_, 0, SQL_VARYING);
            builder->setLength(status_, 0, 32);
            builder->setCharSet(status_, 0, kCharsetNone);
        } else {
            builder->setType(status_, 0, SQL_INT64);
            builder->setLength(status_, 0, sizeof(std::int64_t));
            builder->setScale(status_, 0, priceKey);
        }
        for (unsigned field : {1u, 2u}) {
            builder->setType(status_, field, SQL_VARYING);
            builder->setLength(status_, field, 30);
            builder->setCharSet(status_, field, kCharsetNone);
        }
        IMessageMetadata* metadata = builder->getMetadata(status_);
        builder->release();
        layouts_.emplace(priceKey, metadata);
        return metadata;
    }

    IMaster* master_;
    ThrowStatusWrapper* status_;
    std::map<int, IMessageMetadata*> layouts_;
};

std::vector<unsigned char> transactionParameters(IUtil* util, ThrowStatusWrapper* status)
{
    // What the pass asks for: snapshot, read-write, waiting at most 10 s for a lock.
    IXpbBuilder* tpb = util->getXpbBuilder(status, IXpbBuilder::TPB, nullptr, 0);
    tpb->insertTag(status, isc_tpb_write);
    tpb->insertTag(status, isc_tpb_concurrency);
    tpb->insertTag(status, isc_tpb_wait);
    tpb->insertInt(status, isc_tpb_lock_timeout, 10);
    // Copied out because dispose() takes the builder's buffer with it.
    std::vector<unsigned char> bytes(tpb->getBuffer(status), tpb->getBuffer(status) + tpb->getBufferLength(status));
    tpb->dispose();
    return bytes;
}

// Opens the file with the dialect and character set given here. The attachment stands on its own
// afterwards, so the provider and the parameter block are let go before it is returned.
IAttachment* attach(IMaster* master, ThrowStatusWrapper* status, const std::string& path)
{
    IXpbBuilder* dpb = master->getUtilInterface()->getXpbBuilder(status, IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(status, isc_dpb_user_name, kUser);
    dpb->insertInt(status, isc_dpb_sql_dialect, kDialect);
    dpb->insertString(status, isc_dpb_lc_ctype, "NONE");
    IProvider* provider = master->getDispatcher();
    IAttachment* attachment =
        provider->attachDatabase(status, path.c_str(), dpb->getBufferLength(status), dpb->getBuffer(status));
    provider->release();
    dpb->dispose();
    return attachment;
}

}  // namespace

// Returns the number of rows fetched, not the number updated, with the seconds from the start of
// the transaction to the end of its commit.
RunResult runEngineLimit(const std::filesystem::path& databaseFile)
{
    IMaster* master = fb_get_master_interface();
    IStatus* raw = master->getStatus();
    ThrowStatusWrapper status(raw);
    try {
        IAttachment* attachment = attach(master, &status, databaseFile.string());
        const std::vector<unsigned char> tpb = transactionParameters(master->getUtilInterface(), &status);

        std::vector<Message> inputs[3];
        Messages messages(master, &status);
        {
            // The plan lives only in this block: once its texts are in the messages it is freed,
            // before the clock starts.
            const UpdatePlan plan = planUpdates(makeDataset());
            for (std::size_t t = 0; t < 3; ++t)
                for (const PlannedUpdate& update : plan[t]) inputs[t].push_back(messages.make(update));
        }

        std::int64_t rows = 0;
        const Stopwatch clock;
        ITransaction* transaction = attachment->startTransaction(&status, unsigned(tpb.size()), tpb.data());
        for (std::size_t t = 0; t < 3; ++t) {
            IStatement* select = attachment->prepare(&status, transaction, 0, selects[t], kDialect,
                                                     IStatement::PREPARE_PREFETCH_METADATA);
            IMessageMetadata* output = select->getOutputMetadata(&status);
            // One buffer takes each fetched row in turn; the values are not looked at, since the
            // updates are already prepared.
            std::vector<unsigned char> row(output->getMessageLength(&status));
            IResultSet* cursor = select->openCursor(&status, transaction, nullptr, nullptr, output, 0);
            while (cursor->fetchNext(&status, row.data()) == IStatus::RESULT_OK) ++rows;
            cursor->close(&status);
            output->release();
            select->free(&status);

            // Prepared once per table, so an execute sends only values. Each brings its own
            // metadata, which lets exact and text prices go through the same statement.
            IStatement* update = attachment->prepare(&status, transaction, 0, updates[t], kDialect, 0);
            for (Message& input : inputs[t])
                update->execute(&status, transaction, input.metadata, input.bytes.data(), nullptr, nullptr);
            update->free(&status);
        }
        transaction->commit(&status);
        // Read after the commit, so its cost counts, and before the detach, whose cost does not.
        const double seconds = clock.seconds();

        attachment->detach(&status);
        raw->dispose();
        return {rows, seconds};
    } catch (const FbException& e) {
        const std::string message = statusText(e.getStatus());
        raw->dispose();
        throw std::runtime_error(message);
    }
}

}  // namespace update_bench

/*
 * Loads the ledger once at construction and afterwards keeps memory and store apart. `setLedger`
 * changes only the observable copy, while `save` also encodes the ledger as JSON text and writes
 * its bytes under the key. Both return early for an equal ledger, so a no-op neither notifies nor
 * writes.
 */
#include "catalog/system_item_ledger_store.h"

#include <string>
#include <string_view>

#include "runtime/json.h"
#include "runtime/log.h"
#include "runtime/main_thread.h"

namespace ombrix {

namespace {

const Logger& ledgerLogger() {
    static const Logger log(std::string(kLogSubsystem), "ledger");
    return log;
}

// Each failure gives an empty ledger and leaves the stored bytes in place: no data under the key,
// bytes that are not JSON, or a document `fromJson` rejects.
SystemItemLedger loadLedger(const UserDefaults& defaults) {
    std::optional<Data> stored = defaults.data(SystemItemLedgerStore::kDefaultsKey);
    if (!stored) {
        return {};
    }
    std::optional<Json> json =
        parseJson(std::string_view(reinterpret_cast<const char*>(stored->data()), stored->size()));
    if (!json) {
        return {};
    }
    return SystemItemLedger::fromJson(*json).value_or(SystemItemLedger{});
}

}  // namespace

// `ledger_` is declared before `defaults_`, so it is built from `*defaults` before the pointer is
// moved away.
SystemItemLedgerStore::SystemItemLedgerStore(std::shared_ptr<UserDefaults> defaults)
    : ledger_(loadLedger(*defaults)), defaults_(std::move(defaults)) {}

void SystemItemLedgerStore::setLedger(SystemItemLedger ledger) {
    OMBRIX_ASSERT_MAIN_THREAD();
    if (ledger == ledger_.peek()) {
        return;
    }
    ledger_.set(std::move(ledger));
}

void SystemItemLedgerStore::save(const SystemItemLedger& ledger) {
    OMBRIX_ASSERT_MAIN_THREAD();
    if (ledger == ledger_.peek()) {
        return;
    }
    // Memory is updated before encoding, so a ledger that fails to encode still becomes current
    // and notifies, though nothing is written.
    setLedger(ledger);
    std::string text;
    try {
        // Strict: a key that is not valid UTF-8 fails the encoding rather than being altered.
        text = ledger.toJson().dump(-1, ' ', false, Json::error_handler_t::strict);
    } catch (const Json::exception& error) {
        ledgerLogger().error("could not encode the system item ledger: {}", error.what());
        return;
    }
    defaults_->set(kDefaultsKey, Data(text.begin(), text.end()));
}

}  // namespace ombrix

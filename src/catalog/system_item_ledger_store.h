// SystemItemLedgerStore: the one owner of the process's system item ledger, kept under
// "ox.systemItems.seen" in the program's defaults.
//
// Owner and thread. The application environment makes one on the standard defaults and keeps it for
// the life of the process. Main thread only.
//
// Guarantees.
// - `ledger` is observable and notifies only when it really changed; assigning it never writes.
// - `save` is the only write of the key, and writes only a ledger that differs from the current one.
//   Writers work by copy: read `ledger`, change the copy, `save` it.
// - A stored value that is missing, not JSON or lacks a required member (one bad entry is enough) gives
//   an empty ledger, silently; the stored value stays until the next save replaces it.
#pragma once

#include <memory>

#include "catalog/system_item_ledger.h"
#include "runtime/observation.h"
#include "runtime/user_defaults.h"

namespace ombrix {

class SystemItemLedgerStore {
public:
    static constexpr const char* kDefaultsKey = "ox.systemItems.seen";

    explicit SystemItemLedgerStore(std::shared_ptr<UserDefaults> defaults);
    SystemItemLedgerStore(const SystemItemLedgerStore&) = delete;
    SystemItemLedgerStore& operator=(const SystemItemLedgerStore&) = delete;

    // The current ledger; registers the read for observation.
    const SystemItemLedger& ledger() const { return ledger_.get(); }
    // Stores the ledger, notifying only when it differs; writes nothing.
    void setLedger(SystemItemLedger ledger);
    // Nothing at all when `ledger` equals the current one; otherwise stores it and writes it.
    void save(const SystemItemLedger& ledger);

private:
    Observable<SystemItemLedger> ledger_;
    std::shared_ptr<UserDefaults> defaults_;
};

}  // namespace ombrix

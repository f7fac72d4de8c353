/*
 * Hashes an identified wrapper by passing its pid, its frame after `standardized`, its identifier
 * and its unread flag to `ValueHash::all`.
 */
#include "menubar/identified_read.h"

#include "menubar/standardized_rect.h"
#include "runtime/value_hash.h"

std::size_t std::hash<ombrix::IdentifiedWrapper>::operator()(
    const ombrix::IdentifiedWrapper& wrapper) const noexcept {
    return ombrix::ValueHash::all(wrapper.pid, ombrix::standardized(wrapper.frame), wrapper.identifier,
                                  wrapper.identifierUnread);
}

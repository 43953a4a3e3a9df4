#include "bolt/foundation/WeakRef.h"

#include <mutex>
#include <unordered_map>

namespace bolt {

namespace {
// The tokens of the watched objects. Objects die on worker threads too (loaders, network), so the
// table has a lock; only watched objects ever take it.
std::mutex& tableLock() {
    static std::mutex lock;
    return lock;
}
std::unordered_map<const Ref*, WeakRefBase::Token*>& tokenTable() {
    static auto* table = new std::unordered_map<const Ref*, WeakRefBase::Token*>();  // outlives exit
    return *table;
}
}  // namespace

WeakRefBase::Token* WeakRefBase::acquire(Ref* target) {
    std::lock_guard<std::mutex> hold(tableLock());
    Token*& token = tokenTable()[target];
    if (!token) {
        token = new Token();
        target->_watched = 1;
    }
    token->links.fetch_add(1, std::memory_order_relaxed);
    return token;
}

void WeakRefBase::targetDied(Ref* target) {
    Token* token = nullptr;
    {
        std::lock_guard<std::mutex> hold(tableLock());
        auto it = tokenTable().find(target);
        if (it == tokenTable().end()) return;
        token = it->second;
        tokenTable().erase(it);
    }
    token->alive.store(false, std::memory_order_release);
    drop(token);
}

}  // namespace bolt

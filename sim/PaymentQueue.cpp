/*
 * Keeps payments and products requests pending until an injecting call answers them, then calls
 * the observers or delegates directly. addPayment queues a new transaction and reports it;
 * completePurchase or failPurchase takes the oldest one, fills it in and reports the same object
 * again. Products requests wait per delegate and are answered from the catalogue or failed all
 * together. Everything shares one state object without a lock, so calls must stay on one thread.
 * Observers and delegates are raw pointers, to be removed or cancelled before they are destroyed.
 */
#include "sim/PaymentQueue.h"

#include <algorithm>
#include <ctime>
#include <deque>
#include <map>
#include <set>

namespace sim {
namespace {

struct QueueState {
    std::vector<PaymentQueueObserver*> observers;
    bool canMakePayments = true;
    std::deque<PaymentTransactionPtr> waiting;
    std::vector<StoreProductInfo> catalogue;
    // Keyed by delegate address, so a delegate has at most one pending request, and answers go out
    // in map order, not in the order asked.
    std::map<ProductsRequestDelegate*, std::vector<std::string>> requests;
    PaymentQueue::Record record;
};

QueueState& state() {
    static QueueState s;
    return s;
}

// Returns the number of observers called, not of transactions: one transaction with two observers
// gives 2, and with none registered 0.
int notify(const std::vector<PaymentTransactionPtr>& transactions) {
    // A copy: an observer may remove itself while being told.
    const std::vector<PaymentQueueObserver*> observers = state().observers;
    for (PaymentQueueObserver* observer : observers) observer->updatedTransactions(transactions);
    return static_cast<int>(observers.size());
}

}  // namespace

void PaymentQueue::addObserver(PaymentQueueObserver* observer) {
    auto& list = state().observers;
    if (observer && std::find(list.begin(), list.end(), observer) == list.end()) list.push_back(observer);
}

void PaymentQueue::removeObserver(PaymentQueueObserver* observer) {
    auto& list = state().observers;
    list.erase(std::remove(list.begin(), list.end(), observer), list.end());
}

bool PaymentQueue::canMakePayments() { return state().canMakePayments; }
// addPayment does not consult this flag; a caller has to ask canMakePayments first.
void PaymentQueue::setCanMakePayments(bool allowed) { state().canMakePayments = allowed; }

void PaymentQueue::addPayment(const std::string& productIdentifier, int quantity) {
    auto transaction = std::make_shared<PaymentTransaction>();
    transaction->productIdentifier = productIdentifier;
    transaction->quantity = quantity;
    // The queue and the observers share this object, so whoever keeps the pointer sees its later
    // change of state.
    state().waiting.push_back(transaction);
    state().record.payments.push_back(productIdentifier);
    notify({transaction});
}

void PaymentQueue::restoreCompletedTransactions() { ++state().record.restores; }

void PaymentQueue::finishTransaction(const PaymentTransactionPtr& transaction) {
    // A second finish is ignored, so the identifier is recorded once per transaction object.
    if (!transaction || transaction->finished) return;
    transaction->finished = true;
    state().record.finished.push_back(transaction->transactionIdentifier);
}

void PaymentQueue::startProductsRequest(const std::vector<std::string>& identifiers,
                                        ProductsRequestDelegate* delegate) {
    if (!delegate) return;
    // A new request replaces the delegate's pending one, but the record keeps both.
    state().requests[delegate] = identifiers;
    state().record.productsRequests.push_back(identifiers);
}

void PaymentQueue::cancelProductsRequest(ProductsRequestDelegate* delegate) {
    if (state().requests.erase(delegate) > 0) ++state().record.cancelledRequests;
}

void PaymentQueue::setCatalogue(const std::vector<StoreProductInfo>& products) { state().catalogue = products; }

bool PaymentQueue::addProduct(const StoreProductInfo& product) {
    auto& catalogue = state().catalogue;
    auto it = std::find_if(catalogue.begin(), catalogue.end(),
                           [&](const StoreProductInfo& p) { return p.identifier == product.identifier; });
    // Replacement comes before the size check, so a full catalogue can still update a product it
    // holds.
    if (it != catalogue.end()) {
        *it = product;
        return true;
    }
    if (catalogue.size() >= kMaxCatalogue) return false;
    catalogue.push_back(product);
    return true;
}

int PaymentQueue::answerProductsRequests() {
    // Taking the whole map first lets a delegate start a new request from its callback; that one
    // waits for the next call.
    auto requests = std::move(state().requests);
    state().requests.clear();
    for (auto& [delegate, identifiers] : requests) {
        std::vector<StoreProductInfo> products;
        std::vector<std::string> invalid;
        std::set<std::string> seen;
        for (const std::string& id : identifiers) {
            // Repeats are dropped: with only "a" in the catalogue, a request for a, b, a yields
            // products {a} and invalid {b}.
            if (!seen.insert(id).second) continue;
            auto it = std::find_if(state().catalogue.begin(), state().catalogue.end(),
                                   [&](const StoreProductInfo& p) { return p.identifier == id; });
            if (it != state().catalogue.end()) products.push_back(*it);
            else invalid.push_back(id);
        }
        delegate->productsReceived(products, invalid);
    }
    return static_cast<int>(requests.size());
}

int PaymentQueue::failProductsRequests(int code, const std::string& text) {
    auto requests = std::move(state().requests);
    state().requests.clear();
    for (auto& entry : requests) entry.first->productsRequestFailed(code, text);
    return static_cast<int>(requests.size());
}

int PaymentQueue::completePurchase(const std::string& transactionIdentifier, const std::string& receipt) {
    if (state().waiting.empty()) return 0;
    PaymentTransactionPtr transaction = state().waiting.front();
    // Removed before the observers run, so a nested completion would take the next payment. It is
    // gone even when no observer is registered and the result is 0.
    state().waiting.pop_front();
    transaction->state = PaymentState::Purchased;
    transaction->transactionIdentifier = transactionIdentifier;
    transaction->receipt = receipt;
    transaction->date = static_cast<double>(std::time(nullptr));
    return notify({transaction});
}

int PaymentQueue::failPurchase(int code, const std::string& text) {
    if (state().waiting.empty()) return 0;
    PaymentTransactionPtr transaction = state().waiting.front();
    state().waiting.pop_front();
    transaction->state = PaymentState::Failed;
    transaction->errorCode = code;
    transaction->errorText = text;
    return notify({transaction});
}

// Builds two linked transactions without touching the waiting payments or needing an earlier
// restoreCompletedTransactions.
int PaymentQueue::restorePurchase(const std::string& transactionIdentifier, const std::string& productIdentifier,
                                  const std::string& originalIdentifier) {
    auto original = std::make_shared<PaymentTransaction>();
    original->state = PaymentState::Purchased;
    original->transactionIdentifier = originalIdentifier;
    original->productIdentifier = productIdentifier;
    auto transaction = std::make_shared<PaymentTransaction>();
    transaction->state = PaymentState::Restored;
    transaction->transactionIdentifier = transactionIdentifier;
    transaction->productIdentifier = productIdentifier;
    transaction->date = static_cast<double>(std::time(nullptr));
    transaction->original = original;
    return notify({transaction});
}

int PaymentQueue::deliver(const std::vector<PaymentTransactionPtr>& transactions) { return notify(transactions); }

PaymentQueue::Record PaymentQueue::record() { return state().record; }

void PaymentQueue::reset() {
    // Observers stay: they unregister themselves.
    auto observers = state().observers;
    // Waiting payments and pending requests are dropped without a callback, and canMakePayments is
    // true again.
    state() = QueueState{};
    state().observers = observers;
}

}  // namespace sim

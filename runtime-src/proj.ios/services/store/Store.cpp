/*
 * Forwards script calls to StoreIOS and turns what comes back into event tables for the script
 * handlers. Transaction updates arrive through the observer methods, stay in transactions_ until
 * finishTransaction takes them out, and go to one long-lived listener. A product load has its own
 * callback, used for a single answer, and loadingProducts_ holds off a second load until then.
 * postInitWithTransactionListener has to run before updates can arrive here, since it registers
 * this object with StoreIOS.
 */
#include "services/store/Store.h"

#include <algorithm>
#include <set>

#include "services/store/StoreIOS.h"

namespace bolt {
namespace extra {
namespace {

Store* sharedInstance = nullptr;

}  // namespace

// Packs three bytes into 24 bits and cuts them into four 6-bit indexes. The casts to unsigned char
// matter: a byte of 0x80 or more in a signed char would spread its sign over the neighbouring
// bits. The reserved size is rounded up to whole groups, so 4 bytes reserve 8 characters.
std::string storeBase64Encode(const std::string& bytes) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    // The test adds to i because bytes.size() - 2 would wrap around for inputs shorter than two
    // bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned n = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8) | static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += kAlphabet[n & 63];
    }
    const size_t left = bytes.size() - i;
    // One or two bytes remain. The single byte 77 gives indexes 19 and 16, hence "TQ=="; the pair
    // 77, 97 gives 19, 22 and 4, hence "TWE=".
    if (left > 0) {
        unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
        if (left == 2) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += left == 2 ? kAlphabet[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

const char* StorePaymentTransaction::stateText(int state) {
    switch (state) {
    case kStoreStatePurchasing: return "purchasing";
    case kStoreStatePurchased: return "purchased";
    case kStoreStateFailed: return "failed";
    case kStoreStateRestored: return "restored";
    case kStoreStateCancelled: return "cancelled";
    default: return "unknown";
    }
}

ValueMap StorePaymentTransaction::toValueMap() const {
    ValueMap map;
    map["state"] = Value(stateText(state));
    map["transactionIdentifier"] = Value(transactionIdentifier);
    map["productIdentifier"] = Value(productIdentifier);
    map["quantity"] = Value(quantity);
    map["date"] = Value(static_cast<float>(date));
    map["errorCode"] = Value(errorCode);
    map["errorString"] = Value(errorText);
    map["receiptVerifyMode"] = Value(receiptVerifyMode);
    map["receiptVerifyStatus"] = Value(receiptVerifyStatus);
    // An empty receipt leaves the key out, so scripts have to check that it exists before
    // decoding.
    if (!receipt.empty()) map["receipt"] = Value(storeBase64Encode(receipt));
    if (originalTransaction) map["originalTransaction"] = Value(originalTransaction->toValueMap());
    return map;
}

ValueMap StoreProduct::toValueMap() const {
    ValueMap map;
    map["productIdentifier"] = Value(productIdentifier);
    map["localizedTitle"] = Value(localizedTitle);
    map["localizedDescription"] = Value(localizedDescription);
    map["priceLocale"] = Value(priceLocale);
    map["price"] = Value(price);
    return map;
}

Store* Store::sharedStore() {
    if (!sharedInstance) sharedInstance = new Store();
    return sharedInstance;
}

// StoreIOS goes first because it holds raw pointers to this Store as observer and delegate, and
// its destructor takes it off the payment queue. The next sharedStore call builds a Store with no
// listener and no records.
void Store::purgeSharedStore() {
    StoreIOS::purgeSharedStore();
    delete sharedInstance;
    sharedInstance = nullptr;
}

// A second call replaces the listener; records already kept are not replayed to the new one.
void Store::postInitWithTransactionListener(EventHandler listener) {
    transactionListener_ = std::move(listener);
    StoreIOS::sharedStore()->postInitWithTransactionObserver(this);
}

bool Store::canMakePurchases() const { return StoreIOS::sharedStore()->canMakePurchases(); }

void Store::loadProducts(const std::vector<std::string>& productIdentifiers, EventHandler callback) {
    if (loadingProducts_ || !callback) return;
    // The set drops repeated identifiers, so each product is requested once.
    const std::set<std::string> identifiers(productIdentifiers.begin(), productIdentifiers.end());
    // Flag and callback are set before the request because StoreIOS can answer inside the call, as
    // it does when it still has a request pending. productsRequestFailed then finds the callback
    // and clears the flag.
    loadingProducts_ = true;
    productsCallback_ = std::move(callback);
    StoreIOS::sharedStore()->requestProductData(identifiers, this);
}

// Flag and callback are left alone here: StoreIOS answers a pending request with error -1 through
// productsRequestFailed, which clears both.
void Store::cancelLoadProducts() { StoreIOS::sharedStore()->cancelRequestProductData(); }

bool Store::isProductLoaded(const std::string& productIdentifier) const {
    return StoreIOS::sharedStore()->isProductLoaded(productIdentifier);
}

bool Store::purchase(const std::string& productIdentifier) {
    return StoreIOS::sharedStore()->purchase(productIdentifier);
}

void Store::restore() { StoreIOS::sharedStore()->restore(); }

void Store::finishTransaction(const std::string& transactionIdentifier) {
    auto it = std::find_if(transactions_.begin(), transactions_.end(), [&](const StorePaymentTransactionPtr& t) {
        return t->transactionIdentifier == transactionIdentifier;
    });
    if (it == transactions_.end()) return;
    // The copy keeps the record alive, since erase destroys the list's own pointer and StoreIOS
    // still needs the native transaction inside it.
    const StorePaymentTransactionPtr record = *it;
    transactions_.erase(it);
    StoreIOS::sharedStore()->finishTransaction(record);
}

int Store::getReceiptVerifyMode() const { return StoreIOS::sharedStore()->receiptVerifyMode(); }

void Store::setReceiptVerifyMode(int mode, bool isSandbox) {
    StoreIOS::sharedStore()->setReceiptVerifyMode(mode);
    StoreIOS::sharedStore()->setIsSandbox(isSandbox);
}

std::string Store::getReceiptVerifyServerUrl() const { return StoreIOS::sharedStore()->receiptVerifyServerUrl(); }

void Store::setReceiptVerifyServerUrl(const std::string& url) { StoreIOS::sharedStore()->setReceiptVerifyServerUrl(url); }

std::vector<StorePaymentTransactionPtr> Store::transactions() const { return transactions_; }

// The record is stored before the listener runs, so a listener may call finishTransaction for it
// straight away. Without a listener it is still kept and can be read through transactions().
void Store::keepAndReport(const StorePaymentTransactionPtr& transaction) {
    if (!transaction) return;
    if (!transaction->transactionIdentifier.empty()) {
        auto it = std::find_if(transactions_.begin(), transactions_.end(), [&](const StorePaymentTransactionPtr& t) {
            return t->transactionIdentifier == transaction->transactionIdentifier;
        });
        // The newer record goes to the end of the list and does not take the old one's place.
        if (it != transactions_.end()) transactions_.erase(it);
    }
    transactions_.push_back(transaction);
    if (transactionListener_) {
        ValueMap event;
        event["transaction"] = Value(transaction->toValueMap());
        // A copy: the listener may replace itself.
        EventHandler listener = transactionListener_;
        listener(event);
    }
}

// All three outcomes share one path, and the event does not say which method was called. A
// purchase whose receipt check failed still reads "purchased"; receiptVerifyStatus tells it apart.
void Store::transactionCompleted(const StorePaymentTransactionPtr& transaction) { keepAndReport(transaction); }
void Store::transactionFailed(const StorePaymentTransactionPtr& transaction) { keepAndReport(transaction); }
void Store::transactionRestored(const StorePaymentTransactionPtr& transaction) { keepAndReport(transaction); }

void Store::productsReceived(const std::vector<StoreProduct>& products,
                             const std::vector<std::string>& invalidProductsId) {
    ValueMap event;
    ValueVector list;
    for (const StoreProduct& product : products) list.push_back(Value(product.toValueMap()));
    event["products"] = Value(list);
    if (!invalidProductsId.empty()) {
        ValueVector invalid;
        for (const std::string& id : invalidProductsId) invalid.push_back(Value(id));
        event["invalidProductsId"] = Value(invalid);
    }
    // The callback is moved out and the flag cleared before the call, so that the callback can
    // start the next load. The explicit nullptr is needed because a moved-from std::function has
    // an unspecified value.
    EventHandler callback = std::move(productsCallback_);
    productsCallback_ = nullptr;
    loadingProducts_ = false;
    if (callback) callback(event);
}

// Ends the load in the same order as productsReceived. Scripts recognise a failure by "errorCode",
// as this table has no "products" key.
void Store::productsRequestFailed(int errorCode, const std::string& errorText) {
    ValueMap event;
    event["errorCode"] = Value(errorCode);
    event["errorString"] = Value(errorText);
    EventHandler callback = std::move(productsCallback_);
    productsCallback_ = nullptr;
    loadingProducts_ = false;
    if (callback) callback(event);
}

}  // namespace extra
}  // namespace bolt

/*
 * Connects the payment queue to a StoreTransactionObserver and a StoreProductsRequestDelegate.
 * Queue updates enter at updatedTransactions; a purchase is reported at once or, when a verify
 * mode is set, after its receipt has gone out over HTTP and judgeVerifyAnswer has read the reply.
 * report turns the outcome into a record for the observer, which must be registered first. Product
 * loads run one at a time, and what they return fills loadedProducts_, which decides what purchase
 * accepts.
 */
#include "services/store/StoreIOS.h"

#include <memory>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "bolt/network/http/HttpClient.h"
#include "bolt/network/http/HttpRequest.h"
#include "bolt/network/http/HttpResponse.h"

namespace bolt {
namespace extra {
namespace {

// Cleared by the destructor, which is why purgeSharedStore only deletes.
StoreIOS* sharedInstance = nullptr;
// Set while the instance lives: a verification answer that arrives after a purge is dropped.
std::shared_ptr<bool> instanceAlive;

// Returns a reference so that setVerifyEndpoints can assign through it. The value belongs to the
// process and not to the instance, so a purge leaves it as it was set.
std::string& productionUrl() {
    static std::string url = StoreIOS::kDefaultProductionVerifyUrl;
    return url;
}

std::string& sandboxUrl() {
    static std::string url = StoreIOS::kDefaultSandboxVerifyUrl;
    return url;
}

bool isHttps(const std::string& url) { return url.compare(0, 8, "https://") == 0 && url.size() > 8; }

int stateOf(const sim::PaymentTransaction& transaction) {
    switch (transaction.state) {
    case sim::PaymentState::Purchasing: return kStoreStatePurchasing;
    case sim::PaymentState::Purchased: return kStoreStatePurchased;
    case sim::PaymentState::Restored: return kStoreStateRestored;
    case sim::PaymentState::Failed:
        // The platform reports a cancelled payment as a failure, so only the error code separates
        // the two for scripts.
        return transaction.errorCode == sim::kPaymentCancelledError ? kStoreStateCancelled : kStoreStateFailed;
    default: return kStoreStateUnknown;
    }
}

}  // namespace

StoreIOS* StoreIOS::sharedStore() {
    if (!sharedInstance) sharedInstance = new StoreIOS();
    return sharedInstance;
}

void StoreIOS::purgeSharedStore() {
    delete sharedInstance;
}

StoreIOS::StoreIOS() {
    // The token exists before the queue can deliver anything, so a verification started from an
    // update captures a live one.
    instanceAlive = std::make_shared<bool>(true);
    sim::PaymentQueue::addObserver(this);
}

StoreIOS::~StoreIOS() {
    sim::PaymentQueue::removeObserver(this);
    // The queue was given this object as delegate, so a request still open is withdrawn before the
    // object goes away.
    if (productRequestPending_) sim::PaymentQueue::cancelProductsRequest(this);
    instanceAlive.reset();
    sharedInstance = nullptr;
}

// An empty string restores that endpoint's default. The scheme is not checked here but in
// verifyTransactionReceipt, where a URL that is not HTTPS makes the check fail.
void StoreIOS::setVerifyEndpoints(const std::string& production, const std::string& sandbox) {
    productionUrl() = production.empty() ? kDefaultProductionVerifyUrl : production;
    sandboxUrl() = sandbox.empty() ? kDefaultSandboxVerifyUrl : sandbox;
}

std::string StoreIOS::productionVerifyUrl() { return productionUrl(); }
std::string StoreIOS::sandboxVerifyUrl() { return sandboxUrl(); }

// The pointer is not owned: the observer must outlive this object or be replaced before it is
// destroyed.
void StoreIOS::postInitWithTransactionObserver(StoreTransactionObserver* observer) {
    transactionObserver_ = observer;
}

bool StoreIOS::canMakePurchases() const { return sim::PaymentQueue::canMakePayments(); }

// Accepts only products that an earlier load returned. True means the payment was queued, not that
// it was made; the result comes later through updatedTransactions.
bool StoreIOS::purchase(const std::string& productIdentifier) {
    if (productIdentifier.empty() || loadedProducts_.count(productIdentifier) == 0) return false;
    sim::PaymentQueue::addPayment(productIdentifier, 1);
    return true;
}

void StoreIOS::restore() { sim::PaymentQueue::restoreCompletedTransactions(); }

void StoreIOS::finishTransaction(const StorePaymentTransactionPtr& transaction) {
    if (!transaction) return;
    // The cast back from void is valid because createStorePaymentTransaction stores a
    // sim::PaymentTransactionPtr there. A record built elsewhere has to keep to that type.
    sim::PaymentQueue::finishTransaction(std::static_pointer_cast<sim::PaymentTransaction>(transaction->nativeTransaction));
}

void StoreIOS::requestProductData(const std::set<std::string>& identifiers, StoreProductsRequestDelegate* delegate) {
    if (!delegate) return;
    if (productRequestPending_) {
        // Only the new caller is told of the failure; the request under way and its delegate stay
        // as they are.
        delegate->productsRequestFailed(-2, "BTStoreProductsRequestErrorPreviousRequestNotCompleted");
        return;
    }
    // Both fields are set before the request starts, so an answer given during the call would
    // still find its delegate.
    productRequestDelegate_ = delegate;
    productRequestPending_ = true;
    sim::PaymentQueue::startProductsRequest(std::vector<std::string>(identifiers.begin(), identifiers.end()), this);
}

// Does nothing when no request is pending. Otherwise the state is cleared before the delegate
// hears of it, so the delegate may start a new request from its callback.
void StoreIOS::cancelRequestProductData() {
    if (!productRequestPending_) return;
    sim::PaymentQueue::cancelProductsRequest(this);
    productRequestPending_ = false;
    StoreProductsRequestDelegate* delegate = productRequestDelegate_;
    productRequestDelegate_ = nullptr;
    if (delegate) delegate->productsRequestFailed(-1, "BTStoreProductsRequestErrorCancelled");
}

bool StoreIOS::isProductLoaded(const std::string& productIdentifier) const {
    return !productIdentifier.empty() && loadedProducts_.count(productIdentifier) > 0;
}

// After this purchase refuses every product until it has been loaded again.
void StoreIOS::cleanCachedProducts() { loadedProducts_.clear(); }

void StoreIOS::productsReceived(const std::vector<sim::StoreProductInfo>& products,
                                const std::vector<std::string>& invalidIdentifiers) {
    std::vector<StoreProduct> records;
    for (const sim::StoreProductInfo& info : products) {
        // Products add up over several loads; a repeated identifier overwrites the older entry
        // with the newer details.
        loadedProducts_[info.identifier] = info;
        records.push_back(StoreProduct{info.identifier, info.title, info.description, info.price, info.priceLocale});
    }
    productRequestPending_ = false;
    // The delegate is taken out first because its callback may request products again, and
    // clearing the field afterwards would wipe the new delegate.
    StoreProductsRequestDelegate* delegate = productRequestDelegate_;
    productRequestDelegate_ = nullptr;
    if (delegate) delegate->productsReceived(records, invalidIdentifiers);
}

void StoreIOS::productsRequestFailed(int code, const std::string& text) {
    productRequestPending_ = false;
    StoreProductsRequestDelegate* delegate = productRequestDelegate_;
    productRequestDelegate_ = nullptr;
    if (delegate) delegate->productsRequestFailed(code, text);
}

// Handles each transaction by itself, so one purchase waiting for its check does not hold up the
// others, and reports can come in a different order from the updates. Purchasing and unknown
// states are not reported.
void StoreIOS::updatedTransactions(const std::vector<sim::PaymentTransactionPtr>& transactions) {
    for (const sim::PaymentTransactionPtr& transaction : transactions) {
        if (!transaction) continue;
        switch (transaction->state) {
        case sim::PaymentState::Purchased:
            if (receiptVerifyMode_ == kStoreReceiptVerifyModeNone)
                report(transaction, kStoreReceiptVerifyStatusNone, Outcome::Completed);
            else
                verifyTransactionReceipt(transaction);
            break;
        case sim::PaymentState::Failed: report(transaction, kStoreReceiptVerifyStatusNone, Outcome::Failed); break;
        case sim::PaymentState::Restored: report(transaction, kStoreReceiptVerifyStatusNone, Outcome::Restored); break;
        default: break;
        }
    }
}

// The transaction must not be null; updatedTransactions skips null entries before they get here.
// The state is taken from the platform alone, so a failed receipt check shows in
// receiptVerifyStatus and leaves state at purchased.
StorePaymentTransactionPtr StoreIOS::createStorePaymentTransaction(const sim::PaymentTransactionPtr& transaction,
                                                                   int receiptVerifyStatus) {
    auto record = std::make_shared<StorePaymentTransaction>();
    record->nativeTransaction = transaction;
    record->state = stateOf(*transaction);
    record->transactionIdentifier = transaction->transactionIdentifier;
    record->productIdentifier = transaction->productIdentifier;
    record->quantity = transaction->quantity;
    record->date = transaction->date;
    // Receipt and error fields are filled only for the state they belong to and otherwise keep
    // their empty defaults.
    if (transaction->state == sim::PaymentState::Purchased) record->receipt = transaction->receipt;
    if (transaction->state == sim::PaymentState::Failed) {
        record->errorCode = transaction->errorCode;
        record->errorText = transaction->errorText;
    }
    // Recurses through the chain of originals. An original is not checked itself, so its status is
    // None whatever the outer record has.
    if (transaction->original)
        record->originalTransaction = createStorePaymentTransaction(transaction->original, kStoreReceiptVerifyStatusNone);
    record->receiptVerifyMode = receiptVerifyMode_;
    record->receiptVerifyStatus = receiptVerifyStatus;
    return record;
}

void StoreIOS::report(const sim::PaymentTransactionPtr& transaction, int status, Outcome outcome) {
    // Without an observer the update is dropped; the transaction stays unfinished in the queue.
    if (!transactionObserver_) return;
    const StorePaymentTransactionPtr record = createStorePaymentTransaction(transaction, status);
    switch (outcome) {
    case Outcome::Completed: transactionObserver_->transactionCompleted(record); break;
    case Outcome::Failed: transactionObserver_->transactionFailed(record); break;
    case Outcome::Restored: transactionObserver_->transactionRestored(record); break;
    }
}

// Sends the receipt as JSON and returns at once; the report follows from the response callback.
// Device mode sends {"receipt-data":"TQ=="} for a receipt of the single byte 77.
void StoreIOS::verifyTransactionReceipt(const sim::PaymentTransactionPtr& transaction) {
    if (transaction->state != sim::PaymentState::Purchased) return;
    rapidjson::Document body(rapidjson::kObjectType);
    auto& alloc = body.GetAllocator();
    const std::string encoded = storeBase64Encode(transaction->receipt);
    body.AddMember("receipt-data", rapidjson::Value(encoded.c_str(), alloc), alloc);
    std::string url;
    // Only a custom server gets the sandbox flag, as the text "true" or "false" and not as a JSON
    // boolean. Server mode with an empty URL falls through to the endpoints of device mode, where
    // the flag picks the address instead.
    if (receiptVerifyMode_ == kStoreReceiptVerifyModeServer && !receiptVerifyServerUrl_.empty()) {
        body.AddMember("receipt-issandbox", rapidjson::Value(isSandbox_ ? "true" : "false", alloc), alloc);
        url = receiptVerifyServerUrl_;
    } else {
        url = isSandbox_ ? sandboxUrl() : productionUrl();
    }
    // Receipts go over verified HTTPS only; any other address fails the check without sending.
    if (!isHttps(url)) {
        verifyReceiptRequestFailed(transaction);
        return;
    }
    rapidjson::StringBuffer text;
    rapidjson::Writer<rapidjson::StringBuffer> writer(text);
    body.Accept(writer);

    auto* request = new network::HttpRequest();
    request->setRequestType(network::HttpRequest::POST);
    request->setUrl(url);
    request->setHeaders({"Content-Type: application/json"});
    request->setRequestData(text.GetString(), text.GetSize());
    // The callback holds this token and not the instance pointer. After a purge and a new
    // sharedStore call, sharedInstance is set again, but the old token has expired, so the answer
    // does not reach the new instance. The captured transaction stays alive until the callback is
    // gone.
    const std::weak_ptr<bool> alive = instanceAlive;
    request->setResponseCallback([alive, transaction](network::HttpClient*, network::HttpResponse* response) {
        if (alive.expired() || !sharedInstance) return;
        if (response && response->isSucceed()) {
            const auto& data = response->getResponseData();
            sharedInstance->verifyReceiptRequestFinished(transaction, std::string(data.begin(), data.end()));
        } else {
            sharedInstance->verifyReceiptRequestFailed(transaction);
        }
    });
    network::HttpClient::getInstance()->sendOnOwnThread(request);
    // Gives up this function's own reference; the request is not touched after this.
    request->release();
}

// Returns OK only for status 0 with a receipt that names this very transaction and product. A
// reply that cannot be read gives InvalidResult, a receipt that is absent or does not match gives
// InvalidReceipt.
int StoreIOS::judgeVerifyAnswer(const std::string& body, const std::string& transactionIdentifier,
                                const std::string& productIdentifier) {
    rapidjson::Document answer;
    answer.Parse(body.c_str(), body.size());
    // The order matters: MemberCount may only be asked of an object. An empty object {} counts as
    // unreadable too.
    if (answer.HasParseError() || !answer.IsObject() || answer.MemberCount() == 0)
        return kStoreReceiptVerifyStatusInvalidResult;
    // An answer without an integer status says nothing about the receipt: it is no verification.
    const auto status = answer.FindMember("status");
    // IsInt turns down the text "0" and the number 0.0, so neither can pass for success.
    if (status == answer.MemberEnd() || !status->value.IsInt()) return kStoreReceiptVerifyStatusInvalidResult;
    const int statusValue = status->value.GetInt();
    if (statusValue == 0) {
        const auto receipt = answer.FindMember("receipt");
        if (receipt == answer.MemberEnd() || !receipt->value.IsObject()) return kStoreReceiptVerifyStatusInvalidReceipt;
        // The field must be a JSON string: a transaction_id sent as a number does not match. The
        // explicit length keeps any zero bytes in the comparison.
        const auto matches = [&](const char* key, const std::string& expected) {
            const auto field = receipt->value.FindMember(key);
            return field != receipt->value.MemberEnd() && field->value.IsString() &&
                   std::string(field->value.GetString(), field->value.GetStringLength()) == expected;
        };
        return matches("transaction_id", transactionIdentifier) && matches("product_id", productIdentifier)
                   ? kStoreReceiptVerifyStatusOK
                   : kStoreReceiptVerifyStatusInvalidReceipt;
    }
    // A status other than 0 is passed on unchanged, so {"status":7} reports 7 to scripts and the
    // purchase counts as failed.
    return statusValue;
}

void StoreIOS::verifyReceiptRequestFinished(const sim::PaymentTransactionPtr& transaction, const std::string& body) {
    const int status = judgeVerifyAnswer(body, transaction->transactionIdentifier, transaction->productIdentifier);
    report(transaction, status, status == kStoreReceiptVerifyStatusOK ? Outcome::Completed : Outcome::Failed);
}

// Reached both when the address is not HTTPS and when the request did not succeed. The transaction
// is not finished here, so it stays in the queue until the observer's side finishes it.
void StoreIOS::verifyReceiptRequestFailed(const sim::PaymentTransactionPtr& transaction) {
    report(transaction, kStoreReceiptVerifyStatusRequestFailed, Outcome::Failed);
}

}  // namespace extra
}  // namespace bolt

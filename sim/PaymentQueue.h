#pragma once

// Our stand-in for the platform's payment queue and product catalogue. Products requests, payments
// and restores are recorded; a test or the client's console answers them as the platform would
// (products from the catalogue, a purchase with its receipt, a failure, a cancel, restored
// purchases). Everything runs on the main thread: answers are delivered from the injecting call.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sim {

struct StoreProductInfo {
    std::string identifier;
    std::string title;
    std::string description;
    std::string priceLocale;  // locale identifier of the price, e.g. "en_US"
    float price = 0;
};

enum class PaymentState { Purchasing, Purchased, Failed, Restored, Deferred };

// The platform's cancelled-by-the-user error code.
constexpr int kPaymentCancelledError = 2;

struct PaymentTransaction {
    PaymentState state = PaymentState::Purchasing;
    std::string transactionIdentifier;  // empty while the platform gives none
    std::string productIdentifier;
    int quantity = 1;
    double date = 0;  // seconds since 1970, 0 when none
    std::string receipt;  // raw bytes (any value, zero bytes included); purchased ones only
    int errorCode = 0;
    std::string errorText;
    std::shared_ptr<PaymentTransaction> original;
    bool finished = false;
};
using PaymentTransactionPtr = std::shared_ptr<PaymentTransaction>;

class PaymentQueueObserver {
public:
    virtual ~PaymentQueueObserver() = default;
    virtual void updatedTransactions(const std::vector<PaymentTransactionPtr>& transactions) = 0;
};

class ProductsRequestDelegate {
public:
    virtual ~ProductsRequestDelegate() = default;
    virtual void productsReceived(const std::vector<StoreProductInfo>& products,
                                  const std::vector<std::string>& invalidIdentifiers) = 0;
    virtual void productsRequestFailed(int code, const std::string& text) = 0;
};

class PaymentQueue {
public:
    struct Record {
        std::vector<std::string> payments;  // product identifiers added, in order
        int restores = 0;
        std::vector<std::string> finished;  // transaction identifiers finished, in order
        std::vector<std::vector<std::string>> productsRequests;  // identifiers of each request
        int cancelledRequests = 0;
    };

    // Observers are not owned; an update reaches each observer added.
    static void addObserver(PaymentQueueObserver* observer);
    static void removeObserver(PaymentQueueObserver* observer);

    static bool canMakePayments();
    static void setCanMakePayments(bool allowed);

    // Queues a payment: it waits (purchasing) until a purchase is completed or failed.
    static void addPayment(const std::string& productIdentifier, int quantity);
    static void restoreCompletedTransactions();
    static void finishTransaction(const PaymentTransactionPtr& transaction);

    // One products request at a time per delegate; answered by answerProductsRequests or
    // failProductsRequests. Cancelling forgets the delegate's request without an answer.
    static void startProductsRequest(const std::vector<std::string>& identifiers,
                                     ProductsRequestDelegate* delegate);
    static void cancelProductsRequest(ProductsRequestDelegate* delegate);

    // Injection. Each answers how many requests or transactions it reached (0: nothing waited).
    static void setCatalogue(const std::vector<StoreProductInfo>& products);
    // Adds one product to the catalogue, in place of one with the same identifier; false (nothing
    // changed) when the catalogue already holds kMaxCatalogue other products.
    static constexpr size_t kMaxCatalogue = 1000;
    static bool addProduct(const StoreProductInfo& product);
    static int answerProductsRequests();
    static int failProductsRequests(int code, const std::string& text);
    // The oldest waiting payment becomes purchased with this identifier and receipt.
    static int completePurchase(const std::string& transactionIdentifier, const std::string& receipt);
    // The oldest waiting payment fails (code kPaymentCancelledError is the user's cancel).
    static int failPurchase(int code, const std::string& text);
    // A restored purchase of `productIdentifier`, its original being `originalIdentifier`.
    static int restorePurchase(const std::string& transactionIdentifier, const std::string& productIdentifier,
                               const std::string& originalIdentifier);
    // Any transaction, delivered as given (for records the other injections do not make).
    static int deliver(const std::vector<PaymentTransactionPtr>& transactions);

    static Record record();
    static void reset();
};

}  // namespace sim

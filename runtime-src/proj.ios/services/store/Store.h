#pragma once

// The in-app store scripts sell through: product loads, purchases, restores, every transaction
// update as an event table, optional receipt verification over HTTPS, and finishing transactions.
// Store is what scripts call; StoreIOS is the platform side over the payment queue. Everything runs
// on the main thread.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bolt/foundation/Value.h"

namespace bolt {
namespace extra {

enum StoreReceiptVerifyMode { kStoreReceiptVerifyModeNone = 0, kStoreReceiptVerifyModeDevice = 1,
                              kStoreReceiptVerifyModeServer = 2 };

enum StoreReceiptVerifyStatus {
    kStoreReceiptVerifyStatusOK = 0,
    kStoreReceiptVerifyStatusNone = -1,
    kStoreReceiptVerifyStatusInvalidResult = -2,
    kStoreReceiptVerifyStatusRequestFailed = -3,
    kStoreReceiptVerifyStatusInvalidReceipt = -4,
    kStoreReceiptVerifyStatusUnknownError = -5,
};

enum StoreTransactionState { kStoreStateUnknown = 0, kStoreStatePurchasing = 1, kStoreStatePurchased = 2,
                             kStoreStateFailed = 3, kStoreStateRestored = 4, kStoreStateCancelled = 5 };

// One transaction as scripts see it. The receipt is kept whole: its bytes may hold zeros.
struct StorePaymentTransaction {
    std::shared_ptr<void> nativeTransaction;  // the platform's transaction, finished through it
    int state = kStoreStateUnknown;
    std::string transactionIdentifier;
    std::string productIdentifier;
    int quantity = 0;
    double date = 0;
    std::string receipt;
    int errorCode = 0;
    std::string errorText;
    std::shared_ptr<StorePaymentTransaction> originalTransaction;
    int receiptVerifyMode = kStoreReceiptVerifyModeNone;
    int receiptVerifyStatus = kStoreReceiptVerifyStatusNone;

    static const char* stateText(int state);
    // The script table: the receipt goes as Base64 text, so that scripts get every byte as text.
    ValueMap toValueMap() const;
};
using StorePaymentTransactionPtr = std::shared_ptr<StorePaymentTransaction>;

struct StoreProduct {
    std::string productIdentifier;
    std::string localizedTitle;
    std::string localizedDescription;
    float price = 0;
    std::string priceLocale;

    ValueMap toValueMap() const;
};

class StoreTransactionObserver {
public:
    virtual ~StoreTransactionObserver() = default;
    virtual void transactionCompleted(const StorePaymentTransactionPtr& transaction) = 0;
    virtual void transactionFailed(const StorePaymentTransactionPtr& transaction) = 0;
    virtual void transactionRestored(const StorePaymentTransactionPtr& transaction) = 0;
};

class StoreProductsRequestDelegate {
public:
    virtual ~StoreProductsRequestDelegate() = default;
    virtual void productsReceived(const std::vector<StoreProduct>& products,
                                  const std::vector<std::string>& invalidProductsId) = 0;
    virtual void productsRequestFailed(int errorCode, const std::string& errorText) = 0;
};

// Standard Base64 with "=" padding and no line breaks.
std::string storeBase64Encode(const std::string& bytes);

class Store : public StoreTransactionObserver, public StoreProductsRequestDelegate {
public:
    // Receives one event table ({"transaction" = ...} or a products answer). The script binding
    // wraps its handler ids in these; releasing them is the wrapper's business.
    using EventHandler = std::function<void(const ValueMap& event)>;

    static Store* sharedStore();
    static void purgeSharedStore();

    void postInitWithTransactionListener(EventHandler listener);
    bool canMakePurchases() const;
    // Ignored (no callback) while a load is pending or without a callback.
    void loadProducts(const std::vector<std::string>& productIdentifiers, EventHandler callback);
    void cancelLoadProducts();
    bool isProductLoaded(const std::string& productIdentifier) const;
    bool purchase(const std::string& productIdentifier);
    void restore();
    // Finishes the record of that identifier; records the platform gave no identifier are kept
    // apart, and "" finishes the oldest of them. Unknown identifiers do nothing.
    void finishTransaction(const std::string& transactionIdentifier);
    int getReceiptVerifyMode() const;
    void setReceiptVerifyMode(int mode, bool isSandbox = true);
    std::string getReceiptVerifyServerUrl() const;
    void setReceiptVerifyServerUrl(const std::string& url);

    // The unfinished transactions, oldest first.
    std::vector<StorePaymentTransactionPtr> transactions() const;
    bool isLoadingProducts() const { return loadingProducts_; }

    void transactionCompleted(const StorePaymentTransactionPtr& transaction) override;
    void transactionFailed(const StorePaymentTransactionPtr& transaction) override;
    void transactionRestored(const StorePaymentTransactionPtr& transaction) override;
    void productsReceived(const std::vector<StoreProduct>& products,
                          const std::vector<std::string>& invalidProductsId) override;
    void productsRequestFailed(int errorCode, const std::string& errorText) override;

private:
    Store() = default;
    ~Store() override = default;
    void keepAndReport(const StorePaymentTransactionPtr& transaction);

    EventHandler transactionListener_;
    EventHandler productsCallback_;
    bool loadingProducts_ = false;
    // In arrival order; an identified record replaces the earlier one of the same identifier,
    // unidentified ones are all kept.
    std::vector<StorePaymentTransactionPtr> transactions_;
};

}  // namespace extra
}  // namespace bolt

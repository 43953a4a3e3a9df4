#pragma once

// The platform side of the store: observes the payment queue, keeps the loaded products, turns
// platform transactions into records and checks purchase receipts over HTTPS before reporting them.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "services/store/Store.h"
#include "sim/PaymentQueue.h"

namespace bolt {
namespace extra {

class StoreIOS : public sim::PaymentQueueObserver, public sim::ProductsRequestDelegate {
public:
    // Where the device mode (and the server mode without a URL) sends receipts. HTTPS only.
    static constexpr const char* kDefaultProductionVerifyUrl = "https://buy.itunes.apple.com/verifyReceipt";
    static constexpr const char* kDefaultSandboxVerifyUrl = "https://sandbox.itunes.apple.com/verifyReceipt";

    static StoreIOS* sharedStore();
    static void purgeSharedStore();

    void postInitWithTransactionObserver(StoreTransactionObserver* observer);
    bool canMakePurchases() const;
    bool purchase(const std::string& productIdentifier);
    void restore();
    void finishTransaction(const StorePaymentTransactionPtr& transaction);
    void requestProductData(const std::set<std::string>& identifiers, StoreProductsRequestDelegate* delegate);
    void cancelRequestProductData();
    bool isProductLoaded(const std::string& productIdentifier) const;
    void cleanCachedProducts();

    bool isSandbox() const { return isSandbox_; }
    void setIsSandbox(bool sandbox) { isSandbox_ = sandbox; }
    int receiptVerifyMode() const { return receiptVerifyMode_; }
    void setReceiptVerifyMode(int mode) { receiptVerifyMode_ = mode; }
    const std::string& receiptVerifyServerUrl() const { return receiptVerifyServerUrl_; }
    void setReceiptVerifyServerUrl(const std::string& url) { receiptVerifyServerUrl_ = url; }

    // The device mode's endpoints (a setting; tests point them at a loopback server).
    static void setVerifyEndpoints(const std::string& production, const std::string& sandbox);
    static std::string productionVerifyUrl();
    static std::string sandboxVerifyUrl();

    // Judges a verification answer for a purchased transaction: the status to report.
    static int judgeVerifyAnswer(const std::string& body, const std::string& transactionIdentifier,
                                 const std::string& productIdentifier);

    void updatedTransactions(const std::vector<sim::PaymentTransactionPtr>& transactions) override;
    void productsReceived(const std::vector<sim::StoreProductInfo>& products,
                          const std::vector<std::string>& invalidIdentifiers) override;
    void productsRequestFailed(int code, const std::string& text) override;

private:
    StoreIOS();
    ~StoreIOS() override;
    void verifyTransactionReceipt(const sim::PaymentTransactionPtr& transaction);
    void verifyReceiptRequestFinished(const sim::PaymentTransactionPtr& transaction, const std::string& body);
    void verifyReceiptRequestFailed(const sim::PaymentTransactionPtr& transaction);
    StorePaymentTransactionPtr createStorePaymentTransaction(const sim::PaymentTransactionPtr& transaction,
                                                             int receiptVerifyStatus);
    enum class Outcome { Completed, Failed, Restored };
    void report(const sim::PaymentTransactionPtr& transaction, int status, Outcome outcome);

    bool isSandbox_ = false;
    int receiptVerifyMode_ = kStoreReceiptVerifyModeNone;
    std::string receiptVerifyServerUrl_;
    StoreTransactionObserver* transactionObserver_ = nullptr;
    StoreProductsRequestDelegate* productRequestDelegate_ = nullptr;
    std::map<std::string, sim::StoreProductInfo> loadedProducts_;
    bool productRequestPending_ = false;
};

}  // namespace extra
}  // namespace bolt

#pragma once

#include <map>
#include <string>
#include <vector>

#include "plugin/protocols/PluginProtocol.h"

namespace bolt::plugin {

class ProtocolIAPListener {
public:
    virtual ~ProtocolIAPListener() = default;
    virtual void onPayResult(int code, const char* message, const std::map<std::string, std::string>& productInfo) = 0;
    // One map per product: "productId", "productName", "productPrice", "productDesc".
    virtual void onRequestProductResult(int code, const std::vector<std::map<std::string, std::string>>& products) = 0;
};

// Purchases: forwards to a native class adopting "InterfaceIAP". One payment at a time across every
// purchase plug-in: a request made while another waits for its result is refused.
class ProtocolIAP : public PluginProtocol {
public:
    ~ProtocolIAP() override;

    void configDeveloperInfo(const std::map<std::string, std::string>& info);
    void payForProduct(const std::map<std::string, std::string>& info);
    // The callback hears the empty-info refusal, and every pay result that finds no listener.
    void payForProduct(const std::map<std::string, std::string>& info, PluginCallback callback);
    void onPayResult(int code, const char* message);

    static bool isPaying();

    void setResultListener(ProtocolIAPListener* listener) { _listener = listener; }
    ProtocolIAPListener* getResultListener() const { return _listener; }
    void setCallback(PluginCallback callback) { _callback = std::move(callback); }
    const PluginCallback& getCallback() const { return _callback; }

private:
    std::map<std::string, std::string> _currentProduct;
    ProtocolIAPListener* _listener = nullptr;
    PluginCallback _callback;
};

}  // namespace bolt::plugin

// The in-app store end to end: product loads and purchases through the payment-queue stand-in,
// and receipt checks against an HTTPS server on 127.0.0.1 that records each POST and answers with
// scripted JSON.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <rapidjson/document.h>

#include "bolt/network/TransferSecurity.h"
#include "bolt/network/http/HttpClient.h"
#include "bolt/director/Director.h"
#include "bolt/director/Scheduler.h"
#include "bolt/foundation/Log.h"
#include "ServiceConsole.h"
#include "services/store/Store.h"
#include "services/store/StoreIOS.h"
#include "sim/PaymentQueue.h"
#include "tests/support/net/LoopbackHttpServer.h"
#include "tests/support/net/TempFolder.h"
#include "tests/support/net/TestCertificate.h"

using bolt::Value;
using bolt::ValueMap;
using bolt::extra::Store;
using bolt::extra::StoreIOS;
using bolt::testnet::LoopbackHttpServer;

namespace {

// A receipt with zero bytes inside: all of it must travel.
const std::string kReceipt = std::string("rcpt\0with\0zeros\xff", 16);

// Runs the C++ store against a payment queue and a local HTTPS server. The usual path is
// loadProducts, purchase, completePurchase, then pumping frames until the listener has put the
// transaction in events_.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        bolt::Director::getInstance();
        sim::PaymentQueue::reset();
        sim::PaymentQueue::setCatalogue({{"gems", "Gems", "A bag of gems", "en_US", 0.99f},
                                         {"coins", "Coins", "", "en_GB", 1.5f}});
        cert_ = bolt::testnet::TestCertificate::create(folder_.path());
        server_ = std::make_unique<LoopbackHttpServer>(cert_);
        ASSERT_TRUE(server_->start());
        // The server's certificate is made for this test, so the client has to be told to accept
        // it. Without this the receipt check ends in -3, as
        // ServerWithAnotherCertificateFailsTheCheck shows.
        bolt::network::TransferSecurity::setTrustedCaFile(cert_.certificatePemPath);
        // Shorter than pumpUntil's 60 seconds, so a connection that hangs ends as a reported
        // status before the pump gives up.
        bolt::network::HttpClient::getInstance()->setTimeoutForConnect(5);
        StoreIOS::setVerifyEndpoints(server_->url("/production"), server_->url("/sandbox"));
        // The listener captures the fixture and keeps the inner "transaction" map of an event,
        // which is what the tests read.
        store()->postInitWithTransactionListener([this](const ValueMap& event) {
            events_.push_back(event.at("transaction").asValueMap());
        });
    }

    void TearDown() override {
        // The store goes first because its listener points into this fixture. The settings after
        // it belong to the whole process and would otherwise carry over to the next test.
        Store::purgeSharedStore();
        StoreIOS::setVerifyEndpoints("", "");
        bolt::network::TransferSecurity::setTrustedCaFile("");
        bolt::network::HttpClient::getInstance()->setTimeoutForConnect(30);
        server_->stop();
    }

    // Asks for the shared store at every use. startAfresh purges it, so a pointer kept from before
    // would dangle.
    static Store* store() { return Store::sharedStore(); }

    // A new store and queue for the next case of a table, the server kept.
    void startAfresh() {
        // Purging drops the listener and the verification settings along with the store, so the
        // listener is set again below and a test sets its verify mode after this call. The server
        // keeps its routes; its recorded requests are cleared.
        Store::purgeSharedStore();
        sim::PaymentQueue::reset();
        // With "coins" missing here, the helper's load of both products still gets one answer, and
        // "gems" is still there to buy.
        sim::PaymentQueue::setCatalogue({{"gems", "Gems", "", "en_US", 0.99f}});
        events_.clear();
        server_->clearRequests();
        store()->postInitWithTransactionListener([this](const ValueMap& event) {
            events_.push_back(event.at("transaction").asValueMap());
        });
    }

    // Runs scheduler frames on the test's own thread until the condition holds, and answers false
    // on timeout. The condition is tested before the first frame, so one that already holds costs
    // nothing.
    static bool pumpUntil(const std::function<bool()>& done, double seconds = 60.0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            // The limit is in real time, while the scheduler gains 1/60 second for a sleep of
            // about a millisecond. Scheduled delays therefore pass faster than the clock.
            if (std::chrono::steady_clock::now() > deadline) return false;
            bolt::Director::getInstance()->getScheduler()->runFrame(1.0f / 60.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    void loadProducts() {
        int calls = 0;
        // Capturing calls by reference works because the answer is delivered inside
        // answerProductsRequests, before this method returns.
        store()->loadProducts({"gems", "coins"}, [&](const ValueMap&) { ++calls; });
        ASSERT_EQ(sim::PaymentQueue::answerProductsRequests(), 1);
        ASSERT_EQ(calls, 1);
    }

    // Buys "gems" as transaction "T1" and waits for the one event it makes.
    const ValueMap& buy() {
        // The store refuses to buy a product that has not been loaded, so the load comes first.
        loadProducts();
        EXPECT_TRUE(store()->purchase("gems"));
        EXPECT_EQ(sim::PaymentQueue::completePurchase("T1", kReceipt), 1);
        EXPECT_TRUE(pumpUntil([this] { return !events_.empty(); })) << "no transaction event";
        // After a timeout the vector is empty and back() would be undefined, so an empty event
        // stands in. The failed expectation above has already marked the test.
        if (events_.empty()) events_.emplace_back();
        // The reference points into events_ and lasts until the vector grows or is cleared, so
        // read it before another purchase or startAfresh.
        return events_.back();
    }

    // Makes the server reply to a POST on this path with the given JSON. The handler copies the
    // body because it runs after this call has returned.
    void answer(const std::string& path, const std::string& body) {
        server_->route("POST", path, [body](const bolt::testnet::RecordedRequest&) {
            LoopbackHttpServer::Response response;
            response.body = body;
            response.contentType = "application/json";
            return response;
        });
    }

    // Members are destroyed in reverse order, so the server goes before the certificate and the
    // folder that holds the certificate's files.
    bolt::testnet::TempFolder folder_{"bolt-store"};
    bolt::testnet::TestCertificate cert_;
    std::unique_ptr<LoopbackHttpServer> server_;
    std::vector<ValueMap> events_;
};

TEST_F(StoreTest, WithoutVerificationAPurchaseArrivesPurchasedAndUnverified) {
    // A status of -1 means that no check was made, which differs from 0, a check that passed. The
    // empty request list at the end confirms that nothing was sent.
    const ValueMap& event = buy();
    EXPECT_EQ(event.at("state").asString(), "purchased");
    EXPECT_EQ(event.at("receiptVerifyStatus").asInt(), -1);
    EXPECT_EQ(event.at("receiptVerifyMode").asInt(), 0);
    EXPECT_EQ(event.at("productIdentifier").asString(), "gems");
    // The receipt is 16 bytes with a zero after "rcpt". Code that treated it as a C string would
    // encode four bytes and fail here.
    EXPECT_EQ(event.at("receipt").asString(), bolt::extra::storeBase64Encode(kReceipt));
    EXPECT_EQ(server_->requests().size(), 0u);
}

TEST(StoreBase64, EncodesEveryByteWithPadding) {
    // The lengths cover the three padding cases. "f" is 01100110: its first six bits are 25, "Z",
    // the other two filled with zeros are 32, "g", and two "=" complete the group of four. The
    // last row has bytes above 0x7f, which go wrong if they are widened as signed characters.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"},
        {std::string("a\0b", 3), "YQBi"}, {"\xff\xfe\xfd\xfc", "//79/A=="}};
    for (const auto& [bytes, text] : cases) EXPECT_EQ(bolt::extra::storeBase64Encode(bytes), text);
}

// Every verification reply in turn, through the device mode's sandbox endpoint.
TEST_F(StoreTest, VerificationRepliesDecideTheReportedStatus) {
    // One scripted reply and the receiptVerifyStatus it must lead to.
    struct Case {
        const char* name;
        std::string reply;  // empty with drop: the connection is cut
        bool drop;
        int status;
    };
    // A nonzero status in the reply is passed on as it is, such as 21007. A zero status counts
    // when the receipt names this transaction and product, otherwise the result is -4. A reply
    // with no status to read gives -2, and a cut connection gives -3.
    const Case cases[] = {
        {"matching", R"({"status":0,"receipt":{"transaction_id":"T1","product_id":"gems"}})", false, 0},
        {"other transaction", R"({"status":0,"receipt":{"transaction_id":"T9","product_id":"gems"}})", false, -4},
        {"other product", R"({"status":0,"receipt":{"transaction_id":"T1","product_id":"coins"}})", false, -4},
        {"no receipt", R"({"status":0})", false, -4},
        {"sandbox receipt", R"({"status":21007})", false, 21007},
        {"empty array", "[]", false, -2},
        {"empty object", "{}", false, -2},
        {"empty body", "", false, -2},
        {"no status", R"({"receipt":{"transaction_id":"T1","product_id":"gems"}})", false, -2},
        {"dropped", "", true, -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row buys as "T1" and expects exactly one event, one record and one request, so
        // nothing may remain from the row before.
        startAfresh();
        store()->setReceiptVerifyMode(1, true);
        if (c.drop) server_->dropAfter("/sandbox", std::string(64, 'x'), 4, 1, "POST");
        else answer("/sandbox", c.reply);

        // A failed check still arrives as "purchased". The verdict is in receiptVerifyStatus
        // alone, and the script has to look at it.
        const ValueMap& event = buy();
        ASSERT_EQ(events_.size(), 1u);
        EXPECT_EQ(event.at("state").asString(), "purchased");
        EXPECT_EQ(event.at("receiptVerifyMode").asInt(), 1);
        EXPECT_EQ(event.at("receiptVerifyStatus").asInt(), c.status);
        // Whatever the outcome, the record waits for the script to finish it.
        ASSERT_EQ(store()->transactions().size(), 1u);
        EXPECT_EQ(store()->transactions()[0]->transactionIdentifier, "T1");

        const auto requests = server_->requests();
        // Both endpoints are on this server, so one request also shows that the store does not try
        // again: neither after a dropped connection nor at the other endpoint after 21007.
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].method, "POST");
        EXPECT_EQ(requests[0].path, "/sandbox");
        EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
        rapidjson::Document body;
        body.Parse(requests[0].body.c_str());
        ASSERT_TRUE(body.IsObject());
        EXPECT_EQ(std::string(body["receipt-data"].GetString()), bolt::extra::storeBase64Encode(kReceipt));
        // The sandbox flag goes to a game's own server. In device mode the choice of endpoint
        // already says it.
        EXPECT_FALSE(body.HasMember("receipt-issandbox"));
    }
}

TEST_F(StoreTest, EndpointFollowsModeSandboxAndServerUrl) {
    struct Case {
        const char* name;
        int mode;
        bool sandbox;
        std::string serverUrl;  // "/own" becomes the server's own route
        std::string path;
        const char* issandbox;  // null: absent
    };
    // Mode 1 picks the endpoint by the sandbox flag. Mode 2 posts to the game's URL and sends the
    // flag in the body; with no URL it falls back to the mode 1 endpoint and leaves the flag out.
    const Case cases[] = {
        {"device, production", 1, false, "", "/production", nullptr},
        {"device, sandbox", 1, true, "", "/sandbox", nullptr},
        {"server with URL, sandbox", 2, true, "/own", "/own", "true"},
        {"server with URL, production", 2, false, "/own", "/own", "false"},
        {"server without URL", 2, true, "", "/sandbox", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh();
        const std::string reply = R"({"status":0,"receipt":{"transaction_id":"T1","product_id":"gems"}})";
        // The three routes give the same good reply, so a receipt sent to the wrong one would
        // still get status 0. The path check below is what tells them apart.
        for (const char* path : {"/production", "/sandbox", "/own"}) answer(path, reply);
        store()->setReceiptVerifyMode(c.mode, c.sandbox);
        // The table holds just the path, since the full URL comes from the running server.
        store()->setReceiptVerifyServerUrl(c.serverUrl.empty() ? "" : server_->url(c.serverUrl));

        EXPECT_EQ(buy().at("receiptVerifyStatus").asInt(), 0);
        const auto requests = server_->requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].path, c.path);
        rapidjson::Document body;
        body.Parse(requests[0].body.c_str());
        ASSERT_TRUE(body.IsObject());
        // The flag travels as the text "true" or "false" and not as a JSON boolean, hence
        // GetString.
        if (c.issandbox) EXPECT_EQ(std::string(body["receipt-issandbox"].GetString()), c.issandbox);
        else EXPECT_FALSE(body.HasMember("receipt-issandbox"));
    }
}

TEST_F(StoreTest, ReceiptsAreNeverSentOverPlainHttp) {
    // Built without a certificate, this server speaks plain HTTP. It is up and recording, so its
    // empty request list means that the store held the receipt back, not that the connection
    // failed.
    LoopbackHttpServer plain;
    ASSERT_TRUE(plain.start());
    store()->setReceiptVerifyMode(2, false);
    store()->setReceiptVerifyServerUrl(plain.url("/verify"));
    EXPECT_EQ(buy().at("receiptVerifyStatus").asInt(), -3);
    EXPECT_EQ(plain.requests().size(), 0u);
}

TEST_F(StoreTest, ServerWithAnotherCertificateFailsTheCheck) {
    bolt::testnet::TempFolder other{"bolt-store-other"};
    // The server still presents the fixture's certificate while the client now accepts a different
    // one, so the TLS handshake fails.
    bolt::network::TransferSecurity::setTrustedCaFile(
        bolt::testnet::TestCertificate::create(other.path(), "other").certificatePemPath);
    // This reply would pass the check, which leaves the certificate as the one reason for -3.
    answer("/sandbox", R"({"status":0,"receipt":{"transaction_id":"T1","product_id":"gems"}})");
    store()->setReceiptVerifyMode(1, true);
    EXPECT_EQ(buy().at("receiptVerifyStatus").asInt(), -3);
}

TEST_F(StoreTest, RecordsWithoutIdentifierAreAllKeptAndFinishedOneByOne) {
    // Builds a failed record and leaves its transactionIdentifier unset, so two of them can be
    // told apart by errorText alone.
    auto failed = [](const std::string& text) {
        auto t = std::make_shared<sim::PaymentTransaction>();
        t->state = sim::PaymentState::Failed;
        t->productIdentifier = "gems";
        t->errorCode = 5;
        t->errorText = text;
        return t;
    };
    auto first = failed("first");
    auto second = failed("second");
    // Both arrive in one delivery. A store that keyed its records by identifier would let the
    // second replace the first.
    ASSERT_EQ(sim::PaymentQueue::deliver({first, second}), 1);
    ASSERT_EQ(events_.size(), 2u);
    EXPECT_EQ(events_[0].at("state").asString(), "failed");
    ASSERT_EQ(store()->transactions().size(), 2u);
    EXPECT_EQ(store()->transactions()[0]->errorText, "first");
    EXPECT_EQ(store()->transactions()[1]->errorText, "second");

    // An empty identifier matches both records, and one call finishes the oldest match: "first"
    // now, "second" on the next call.
    store()->finishTransaction("");
    EXPECT_TRUE(first->finished);
    EXPECT_FALSE(second->finished);
    store()->finishTransaction("");
    EXPECT_TRUE(second->finished);
    EXPECT_TRUE(store()->transactions().empty());
}

TEST_F(StoreTest, FinishingFinishesOnceAndUnknownIdentifiersDoNothing) {
    buy();
    store()->finishTransaction("never-reported");
    EXPECT_EQ(store()->transactions().size(), 1u);
    store()->finishTransaction("T1");
    // The first call removed the record, so this one finds nothing, and the queue sees "T1"
    // finished once.
    store()->finishTransaction("T1");
    EXPECT_EQ(sim::PaymentQueue::record().finished, std::vector<std::string>{"T1"});
    EXPECT_TRUE(store()->transactions().empty());
}

TEST_F(StoreTest, CancelFailureAndRestoreStates) {
    loadProducts();
    ASSERT_TRUE(store()->purchase("gems"));
    ASSERT_TRUE(store()->purchase("coins"));
    sim::PaymentQueue::failPurchase(sim::kPaymentCancelledError, "Cancelled by the user");
    sim::PaymentQueue::failPurchase(7, "Not allowed");
    sim::PaymentQueue::restorePurchase("R1", "gems", "T0");
    // No frames are pumped here: these three kinds of event reach the listener during the queue's
    // own call.
    ASSERT_EQ(events_.size(), 3u);
    EXPECT_EQ(events_[0].at("state").asString(), "cancelled");
    // The error code picks the state: 2, the cancel code, is reported as "cancelled", while 7
    // below is reported as "failed".
    EXPECT_EQ(events_[0].at("errorCode").asInt(), 2);
    EXPECT_EQ(events_[0].at("errorString").asString(), "Cancelled by the user");
    EXPECT_EQ(events_[1].at("state").asString(), "failed");
    EXPECT_EQ(events_[1].at("errorCode").asInt(), 7);
    EXPECT_EQ(events_[2].at("state").asString(), "restored");
    EXPECT_EQ(events_[2].at("receiptVerifyStatus").asInt(), -1);
    // A restored transaction carries the purchase it came from as a nested map, with its own state
    // and identifier.
    const ValueMap& original = events_[2].at("originalTransaction").asValueMap();
    EXPECT_EQ(original.at("state").asString(), "purchased");
    EXPECT_EQ(original.at("transactionIdentifier").asString(), "T0");
    // The key is absent on a cancelled purchase, not present with an empty value.
    EXPECT_EQ(events_[0].count("receipt"), 0u);
}

TEST_F(StoreTest, ProductLoads) {
    EXPECT_FALSE(store()->purchase("gems"));  // not loaded yet: nothing queued
    EXPECT_TRUE(sim::PaymentQueue::record().payments.empty());

    std::vector<ValueMap> first;
    int secondCalls = 0;
    // The catalogue lacks "nope", so the answer lists it under invalidProductsId while "gems"
    // comes back as a product.
    store()->loadProducts({"gems", "nope"}, [&](const ValueMap& e) { first.push_back(e); });
    store()->loadProducts({"coins"}, [&](const ValueMap&) { ++secondCalls; });  // ignored: one is pending
    ASSERT_EQ(sim::PaymentQueue::answerProductsRequests(), 1);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(secondCalls, 0);
    const auto& products = first[0].at("products").asValueVector();
    ASSERT_EQ(products.size(), 1u);
    EXPECT_EQ(products[0].asValueMap().at("productIdentifier").asString(), "gems");
    EXPECT_FLOAT_EQ(products[0].asValueMap().at("price").asFloat(), 0.99f);
    EXPECT_EQ(products[0].asValueMap().at("priceLocale").asString(), "en_US");
    EXPECT_EQ(first[0].at("invalidProductsId").asValueVector().at(0).asString(), "nope");
    EXPECT_TRUE(store()->isProductLoaded("gems"));
    // The ignored second load left no trace: its callback did not run and its product is not
    // loaded.
    EXPECT_FALSE(store()->isProductLoaded("coins"));

    // Cancel and failure answer once each, and leave the store ready for the next load.
    std::vector<ValueMap> answers;
    store()->loadProducts({"coins"}, [&](const ValueMap& e) { answers.push_back(e); });
    store()->cancelLoadProducts();
    // This load would be ignored if the cancelled one still counted as pending, so its answer
    // shows that cancelling cleared the way.
    store()->loadProducts({"coins"}, [&](const ValueMap& e) { answers.push_back(e); });
    sim::PaymentQueue::failProductsRequests(9, "offline");
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].at("errorCode").asInt(), -1);
    EXPECT_EQ(answers[0].at("errorString").asString(), "BTStoreProductsRequestErrorCancelled");
    EXPECT_EQ(answers[1].at("errorCode").asInt(), 9);
    EXPECT_EQ(answers[1].at("errorString").asString(), "offline");
    EXPECT_FALSE(store()->isLoadingProducts());
}

}  // namespace

namespace {

// The console drives the store as the platform would.
TEST_F(StoreTest, ConsoleInjectsProductsPurchasesAndFailures) {
    using mirbolt::runPlatformCommand;
    store()->loadProducts({"gems"}, [](const ValueMap&) {});
    EXPECT_EQ(runPlatformCommand("store products"), "ok: the products answer");
    // Two payments are queued, one for the "buy" command and one for "cancel". The restore needs
    // none.
    ASSERT_TRUE(store()->purchase("gems"));
    ASSERT_TRUE(store()->purchase("gems"));
    EXPECT_EQ(runPlatformCommand("store buy T7 00ff0001"), "ok: the purchase");
    EXPECT_EQ(runPlatformCommand("store cancel"), "ok: the cancel");
    EXPECT_EQ(runPlatformCommand("store restore R2 gems T7"), "ok: the restored purchase");
    EXPECT_EQ(runPlatformCommand("store payments off"), "ok: payments off");
    EXPECT_FALSE(store()->canMakePurchases());
    ASSERT_EQ(events_.size(), 3u);
    // The console reads the receipt as hex, two digits a byte: 00ff0001 becomes the four bytes 00,
    // ff, 00, 01. The explicit length keeps the zeros.
    EXPECT_EQ(events_[0].at("receipt").asString(), bolt::extra::storeBase64Encode(std::string("\0\xff\0\1", 4)));
    EXPECT_EQ(events_[1].at("state").asString(), "cancelled");
    EXPECT_EQ(events_[2].at("state").asString(), "restored");

    // Lines that must be refused: missing words, a receipt that is not hex, and "abc", which has
    // an odd number of digits. The last two are well formed but have nothing to act on, since the
    // product request was answered and both payments are used up.
    for (const char* line : {"store", "store buy T8", "store buy T8 xyz", "store buy T8 abc", "store payments maybe",
                             "store restore R3 gems", "store products", "store cancel"}) {
        // "error: " is seven characters long, so this tests the prefix and leaves the wording
        // free.
        EXPECT_EQ(runPlatformCommand(line).compare(0, 7, "error: "), 0) << line;
    }
}

// The client starts with an empty catalogue: the console stocks it, and a game's purchase then runs
// from the product request to the purchased transaction, all driven from the console.
TEST_F(StoreTest, ConsoleStocksTheCatalogueForAPurchaseEndToEnd) {
    using mirbolt::runPlatformCommand;
    sim::PaymentQueue::setCatalogue({});
    EXPECT_EQ(runPlatformCommand("store product coins.100 0.5"), "ok: coins.100 is in the catalogue at 0.5");
    // Stocking the same identifier again replaces the entry: the load below finds one product, at
    // 0.99. The words after the price form the title, spaces included.
    EXPECT_EQ(runPlatformCommand("store product coins.100 0.99 100 Coins"),
              "ok: coins.100 is in the catalogue at 0.99");
    ValueMap answer;
    // The fixture's catalogue was emptied above, so "gems" is now an unknown product.
    store()->loadProducts({"coins.100", "gems"}, [&](const ValueMap& event) { answer = event; });
    EXPECT_EQ(runPlatformCommand("store products"), "ok: the products answer");
    ASSERT_EQ(answer.count("products"), 1u);
    const bolt::ValueVector& products = answer.at("products").asValueVector();
    ASSERT_EQ(products.size(), 1u);
    const ValueMap& product = products[0].asValueMap();
    EXPECT_EQ(product.at("productIdentifier").asString(), "coins.100");
    EXPECT_EQ(product.at("localizedTitle").asString(), "100 Coins");
    EXPECT_FLOAT_EQ(product.at("price").asFloat(), 0.99f);
    EXPECT_EQ(answer.at("invalidProductsId").asValueVector().at(0).asString(), "gems");

    ASSERT_TRUE(store()->purchase("coins.100"));
    EXPECT_EQ(runPlatformCommand("store buy t-1 00"), "ok: the purchase");
    ASSERT_TRUE(pumpUntil([this] { return !events_.empty(); }));
    EXPECT_EQ(events_[0].at("productIdentifier").asString(), "coins.100");
    EXPECT_EQ(events_[0].at("state").asString(), "purchased");

    const std::string tooLong(257, 'x');
    // A price has to be a whole, finite, non-negative number within bounds, so "1.5abc", "nan",
    // "-1" and "1e9" fail. A 257-character identifier or title and a control character in a title
    // fail too. The last literal is split so that the b is not read as part of the hex escape.
    for (const std::string& line : std::vector<std::string>{"store product coins.100", "store product coins.100 free", "store product x -1",
                                   "store product x nan", "store product x inf", "store product x 1e9",
                                   "store product x 1.5abc", "store product " + tooLong + " 1",
                                   "store product x 1 " + tooLong, "store product x 1 a\x01" "b"}) {
        EXPECT_EQ(runPlatformCommand(line).compare(0, 7, "error: "), 0) << line;
    }
}

}  // namespace

#include "bolt/scripting/lua-bindings/host/LuaEngine.h"
#include "bolt/scripting/lua-bindings/host/LuaStack.h"
#include "services/store/StoreLua.h"
#include "tests/scripting/support/ScriptTestSupport.h"

namespace {

// The purchase flow as a script drives it, against the same HTTPS server.
class StoreScriptTest : public bolt::script_test::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        ASSERT_NE(L, nullptr);
        // Adds the store's classes to this interpreter, which must happen before a script mentions
        // bt.Store.
        lua_bolt_open_store(L);
        sim::PaymentQueue::reset();
        sim::PaymentQueue::setCatalogue({{"gems", "Gems", "A bag of gems", "en_US", 0.99f}});
        cert_ = bolt::testnet::TestCertificate::create(folder_.path());
        server_ = std::make_unique<LoopbackHttpServer>(cert_);
        ASSERT_TRUE(server_->start());
        bolt::network::TransferSecurity::setTrustedCaFile(cert_.certificatePemPath);
        bolt::network::HttpClient::getInstance()->setTimeoutForConnect(5);
    }
    void TearDown() override {
        Store::purgeSharedStore();  // before the interpreter goes: it holds script functions
        // The certificate file and the timeout are shared by the whole process, so they go back
        // for the tests that follow.
        bolt::network::TransferSecurity::setTrustedCaFile("");
        bolt::network::HttpClient::getInstance()->setTimeoutForConnect(30);
        server_->stop();
        ScriptTest::TearDown();
    }
    // The limit is ten seconds, twice the connect timeout set above, so a failed connection can
    // still be reported in time.
    bool pumpUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            bolt::Director::getInstance()->getScheduler()->runFrame(1.0f / 60.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    bolt::testnet::TempFolder folder_{"bolt-store-lua"};
    bolt::testnet::TestCertificate cert_;
    std::unique_ptr<LoopbackHttpServer> server_;
};

// Store callbacks run on the main interpreter whoever registered them (a coroutine that did may be
// collected by the time the store answers), and a script error inside one is logged with the
// others'.
TEST_F(StoreScriptTest, CallbacksRunOnTheMainInterpreterAndTheirErrorsAreLogged) {
    // On Lua's main thread coroutine.running() gives nil, so tostring yields "nil"; inside a
    // coroutine it would name a thread. The listener stores that before it raises its error, so
    // the value survives. The coroutine stays suspended at its yield, which would let a wrong call
    // onto its state show up.
    run(R"(
        store = bt.Store:sharedStore()
        registrar = coroutine.create(function()
            store:postInitWithTransactionListener(function(e)
                listenerThread = tostring(coroutine.running())
                error('the listener broke')
            end)
            store:loadProducts({'gems'}, function(answer)
                productsThread = tostring(coroutine.running())
                loaded = #answer.products
            end)
            coroutine.yield()
        end)
        coroutine.resume(registrar)
    )");
    // Capturing starts before the listener can run, so its error message is caught.
    bolt::LogCapture log;
    ASSERT_EQ(sim::PaymentQueue::answerProductsRequests(), 1);
    EXPECT_EQ(text("productsThread"), "nil") << "called on the coroutine's state";
    EXPECT_EQ(number("loaded"), 1);

    run("bought = tostring(store:purchase('gems'))");
    EXPECT_EQ(text("bought"), "true");
    ASSERT_EQ(sim::PaymentQueue::completePurchase("T1", kReceipt), 1);
    // text answers "<nil>" for a global that is not set, which is different from the "nil" that
    // the listener writes. The wait therefore ends when the listener has run.
    ASSERT_TRUE(pumpUntil([&] { return text("listenerThread") != "<nil>"; }));
    EXPECT_EQ(text("listenerThread"), "nil");
    EXPECT_TRUE(log.contains("error: ")) << log.text();
    EXPECT_TRUE(log.contains("the listener broke")) << log.text();

    // A coroutine that registered a callback and was collected: the answer still reaches it.
    run(R"(
        local co = coroutine.create(function()
            store:loadProducts({'gems'}, function(answer) lateLoaded = #answer.products end)
        end)
        coroutine.resume(co)
        co = nil
        collectgarbage('collect')
        collectgarbage('collect')
    )");
    // The coroutine is gone by now, so this answer works only if the store's binding keeps the
    // callback itself and calls it on the main state.
    ASSERT_EQ(sim::PaymentQueue::answerProductsRequests(), 1);
    EXPECT_EQ(number("lateLoaded"), 1);
}

TEST_F(StoreScriptTest, ScriptBuysWithEachVerificationReply) {
    struct Case {
        std::string reply;
        bool drop;
        int status;
    };
    // The purchase is "T1" in each row, so the reply that names "T2" gives -4.
    const Case cases[] = {
        {R"({"status":0,"receipt":{"transaction_id":"T1","product_id":"gems"}})", false, 0},
        {R"({"status":0,"receipt":{"transaction_id":"T2","product_id":"gems"}})", false, -4},
        {R"({"status":21007})", false, 21007},
        {"[]", false, -2},
        {"", true, -3},
    };
    // The events table and the listener serve the whole test, and the products are loaded once.
    // The number 42 is passed as a product identifier and comes back as the text "42" among the
    // invalid ones.
    run(R"(
        events = {}
        store = bt.Store:sharedStore()
        store:postInitWithTransactionListener(function(e) events[#events + 1] = e.transaction end)
        store:loadProducts({"gems", 42}, function(answer) loaded = answer end)
    )");
    ASSERT_EQ(sim::PaymentQueue::answerProductsRequests(), 1);
    // Copies nested values into plain globals, which the fixture's number and text can read. Lua
    // arrays start at 1.
    run(R"(
        loadedCount = #loaded.products
        firstTitle = loaded.products[1].localizedTitle
        invalid = loaded.invalidProductsId[1]
    )");
    EXPECT_EQ(number("loadedCount"), 1);
    EXPECT_EQ(text("firstTitle"), "Gems");
    EXPECT_EQ(text("invalid"), "42");

    // Events pile up across the rows, so row n waits until the table holds n of them.
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        ++index;
        // The route is set again for each row, with a handler that holds its own copy of the case.
        if (c.drop) server_->dropAfter("/verify", std::string(64, 'x'), 4, 1, "POST");
        else server_->route("POST", "/verify", [c](const bolt::testnet::RecordedRequest&) {
            LoopbackHttpServer::Response response;
            response.body = c.reply;
            return response;
        });
        // Server mode with a URL: the receipt goes to /verify, and the sandbox flag travels in the
        // body.
        run("store:setReceiptVerifyMode(bt.BTStoreReceiptVerifyModeServer, true)\n"
            "store:setReceiptVerifyServerUrl('" + server_->url("/verify") + "')\n"
            "bought = tostring(store:purchase('gems'))");
        EXPECT_EQ(text("bought"), "true");
        ASSERT_EQ(sim::PaymentQueue::completePurchase("T1", kReceipt), 1);
        ASSERT_TRUE(pumpUntil([&] {
            lua_getglobal(L, "events");
            // The length is read through the Lua stack, and the pop keeps the stack level however
            // many times the condition is polled.
            const size_t n = lua_objlen(L, -1);
            lua_pop(L, 1);
            return n >= static_cast<size_t>(index);
        }));
        // Finishing the transaction removes its record, so the next row can use "T1" again.
        run("last = events[#events]\n"
            "state = last.state\n"
            "status = last.receiptVerifyStatus\n"
            "receipt = last.receipt\n"
            "store:finishTransaction(last.transactionIdentifier)");
        EXPECT_EQ(text("state"), "purchased");
        EXPECT_EQ(number("status"), c.status);
        EXPECT_EQ(text("receipt"), bolt::extra::storeBase64Encode(kReceipt));
        // Requests are not cleared between rows, so the last one belongs to this row.
        const auto posted = server_->requests().back();
        rapidjson::Document body;
        body.Parse(posted.body.c_str());
        ASSERT_TRUE(body.IsObject());
        EXPECT_EQ(std::string(body["receipt-issandbox"].GetString()), "true");
    }
    EXPECT_TRUE(Store::sharedStore()->transactions().empty());
    // One finish for each of the five rows: the script could finish the purchase whether or not
    // its receipt passed.
    EXPECT_EQ(sim::PaymentQueue::record().finished.size(), 5u);
}

}  // namespace

// Signed webhooks against a local HTTPS receiver that checks the signature
// with the openssl tool and answers receipts.

#include "quorvalex_publisher/webhook.hpp"

#include <gtest/gtest.h>

#include "delivery_fixture.hpp"
#include "openssl_tools.hpp"
#include "quorvalex_publisher/store.hpp"

namespace quorvalex_publisher {
namespace {

using nlohmann::json;

constexpr const char* not_verified =
    "Delivery could not be verified. Check the destination before retrying.";
constexpr const char* accepted =
    "Accepted by the destination. Publication is not confirmed. Check status later.";
const std::string secret(32, 's');

class Webhooks : public testing::DeliveryTest {
 protected:
  Target hook(const std::string& path = "/hook") const {
    return {Platform::webhook, Mode::webhook, peer.site(path), "", ""};
  }
  Delivery send(const Job& job, const Target& to, const Credentials& credentials,
                const Delivery* checking = nullptr) {
    return webhook::deliver(to, job, credentials, *transport, checking);
  }
  Delivery send(const Target& to, const std::string& with = secret) {
    Credentials credentials;
    credentials.webhook = with;
    return send(job(to), to, credentials);
  }
  // A receipt for the last request, with its own key.
  void receipt(json fields, int status = 200) {
    fields["version"] = fields.value("version", json(1));
    fields["idempotency_key"] = fields.value("idempotency_key", json(key));
    peer.answer(status, fields.dump());
  }
  std::string key = "job-1-webhook";
};

TEST_F(Webhooks, DeliveryIsSignedOverTheExactBytesSent) {
  receipt({{"status", "accepted"}, {"remote_id", "rcpt-1"}});
  EXPECT_EQ(send(hook()), (Delivery{hook(), Status::accepted, accepted, "rcpt-1", std::nullopt}));

  const auto seen = peer.requests().at(0);
  EXPECT_EQ(seen.method, "POST");
  EXPECT_EQ(seen.target, "/hook");
  EXPECT_EQ(seen.header_names,
            (std::vector<std::string>{"host", "content-type", "x-quorvalex-timestamp",
                                      "x-quorvalex-signature", "idempotency-key",
                                      "content-length"}));
  EXPECT_EQ(seen.headers.at("content-type"), "application/json");
  EXPECT_EQ(seen.headers.at("idempotency-key"), "job-1-webhook");
  const std::string timestamp = seen.headers.at("x-quorvalex-timestamp");
  EXPECT_EQ(seen.headers.at("x-quorvalex-signature"),
            "v1=" + testing::openssl_hmac_hex(testing::hex(secret), timestamp + "." + seen.body));
  EXPECT_EQ(seen.body,
            R"({"content":{"html":"<h1>Hi</h1>\n","markdown":"# Hi","title":"Hello"},)"
            R"("event":"publication.requested","idempotency_key":"job-1-webhook",)"
            R"("job_id":"job-1","version":1})");
}

TEST_F(Webhooks, SeveralReceiversEachGetAKeyOfTheirNormalisedAddress) {
  const Target first = hook("/a");
  Target second{Platform::webhook, Mode::webhook,
                "HTTPS://LOCALHOST:" + std::to_string(peer.port()), "", ""};
  const Job both = job(first, {second});
  Credentials credentials;
  credentials.webhook = secret;
  credentials.webhook_secrets[second.endpoint] = std::string(1024, 'k');

  key = "job-1-webhook-" + testing::openssl_sha256_hex(peer.site("/"));
  receipt({{"status", "published"}, {"remote_id", "post.7"}});
  EXPECT_EQ(send(both, second, credentials).status, Status::published);
  const auto seen = peer.requests().at(0);
  EXPECT_EQ(seen.headers.at("idempotency-key"), key);
  EXPECT_EQ(seen.target, "/");
  EXPECT_EQ(seen.headers.at("x-quorvalex-signature"),
            "v1=" + testing::openssl_hmac_hex(testing::hex(std::string(1024, 'k')),
                                              seen.headers.at("x-quorvalex-timestamp") + "." +
                                                  seen.body));

  send(both, first, credentials);
  EXPECT_EQ(peer.requests().at(1).headers.at("idempotency-key"),
            "job-1-webhook-" + testing::openssl_sha256_hex(peer.site("/a")));
}

TEST_F(Webhooks, SecretMustBe32To1024Bytes) {
  receipt({{"status", "accepted"}, {"remote_id", "r"}});
  const std::string message = "Enter a Webhook signing secret of 32 to 1024 bytes.";
  EXPECT_EQ(send(hook(), std::string(31, 's')),
            (Delivery{hook(), Status::failed, message, std::nullopt, std::nullopt}));
  EXPECT_EQ(send(hook(), std::string(1025, 's')).message, message);
  EXPECT_TRUE(peer.requests().empty());
  EXPECT_EQ(send(hook(), std::string(1024, 's')).status, Status::accepted);
  EXPECT_EQ(send(hook(), std::string(32, 's')).status, Status::accepted);
}

TEST_F(Webhooks, OnlyAMatchingReceiptSettlesTheDelivery) {
  const struct {
    json receipt;
    int http_status;
    Status status;
    std::optional<std::string> remote_id;
  } cases[] = {
      {{{"status", "accepted"}}, 200, Status::unknown, std::nullopt},
      {{{"status", "processing"}, {"remote_id", "r-1"}}, 202, Status::accepted, "r-1"},
      {{{"status", "draft_created"}, {"remote_id", "a.b:c_d-1"}}, 200, Status::draft_created,
       "a.b:c_d-1"},
      {{{"status", "rejected"}}, 200, Status::failed, std::nullopt},
      {{{"status", "rejected"}, {"remote_id", "r-2"}}, 200, Status::failed, "r-2"},
      {{{"status", "done"}, {"remote_id", "r"}}, 200, Status::unknown, std::nullopt},
      {{{"status", "published"}, {"remote_id", std::string(201, 'r')}}, 200, Status::unknown,
       std::nullopt},
      {{{"status", "published"}, {"remote_id", "a/b"}}, 200, Status::unknown, std::nullopt},
      {{{"status", "published"}, {"remote_id", "r"}, {"version", "1"}}, 200, Status::unknown,
       std::nullopt},
      {{{"status", "published"}, {"remote_id", "r"}, {"version", 1.0}}, 200, Status::unknown,
       std::nullopt},
      {{{"status", "published"}, {"remote_id", "r"}, {"idempotency_key", "other"}}, 200,
       Status::unknown, std::nullopt},
      {{{"status", "published"}, {"remote_id", "r"}}, 301, Status::unknown, std::nullopt},
      {{{"status", "published"}, {"remote_id", "r"}}, 404, Status::unknown, std::nullopt},
      {{{"status", "published"}, {"remote_id", "r"}}, 500, Status::unknown, std::nullopt},
  };
  for (const auto& c : cases) {
    receipt(c.receipt, c.http_status);
    const Delivery delivery = send(hook());
    EXPECT_EQ(delivery.status, c.status) << c.receipt << " " << c.http_status;
    EXPECT_EQ(delivery.remote_id, c.remote_id) << c.receipt;
    if (c.status == Status::unknown) {
      EXPECT_EQ(delivery.message, not_verified);
    }
  }
  peer.answer(200, "<html>ok</html>");
  EXPECT_EQ(send(hook()).message, not_verified);
  peer.answer(testing::cut_connection());
  EXPECT_EQ(send(hook()).message, not_verified);
}

TEST_F(Webhooks, StatusRequestAsksAboutTheStoredReceipt) {
  const Delivery stored{hook(), Status::accepted, accepted, "rcpt-1", std::nullopt};
  Credentials credentials;
  credentials.webhook = secret;

  receipt({{"status", "published"}, {"remote_id", "rcpt-1"}});
  EXPECT_EQ(send(job(hook()), hook(), credentials, &stored).status, Status::published);
  const auto seen = peer.requests().at(0);
  EXPECT_EQ(seen.body, R"({"event":"publication.status_requested","idempotency_key":"job-1-webhook",)"
                       R"("job_id":"job-1","remote_id":"rcpt-1","version":1})");
  EXPECT_EQ(seen.headers.at("x-quorvalex-signature"),
            "v1=" + testing::openssl_hmac_hex(
                        testing::hex(secret), seen.headers.at("x-quorvalex-timestamp") + "." + seen.body));

  receipt({{"status", "published"}, {"remote_id", "rcpt-2"}});
  EXPECT_EQ(send(job(hook()), hook(), credentials, &stored).status, Status::unknown);

  // Early failures of a status request leave it uncertain, not failed.
  credentials.webhook = "short";
  EXPECT_EQ(send(job(hook()), hook(), credentials, &stored).status, Status::unknown);

  const Delivery without_receipt{hook(), Status::unknown, "?", std::nullopt, std::nullopt};
  credentials.webhook = secret;
  receipt({{"status", "draft_created"}, {"remote_id", "new-1"}});
  EXPECT_EQ(send(job(hook()), hook(), credentials, &without_receipt).remote_id, "new-1");
  EXPECT_NE(peer.requests().back().body.find(R"("remote_id":null)"), std::string::npos);
}

TEST_F(Webhooks, AJobIdThatWouldAddHeaderLinesSendsNothing) {
  Job job = this->job(hook());
  job.submission.id = "job\r\nX-Injected: 1";
  Credentials credentials;
  credentials.webhook = secret;
  const Delivery delivery = send(job, hook(), credentials);
  EXPECT_EQ(delivery.status, Status::failed);
  EXPECT_EQ(delivery.message, "Use a request ID of up to 80 letters, digits or hyphens.");
  EXPECT_TRUE(peer.requests().empty());
}

TEST_F(Webhooks, UnusableEndpointsSendNothing) {
  Target plain = hook();
  plain.endpoint = "http://localhost/hook";
  EXPECT_EQ(send(plain).message, "Use an HTTPS Webhook URL without credentials, query or fragment.");
  plain.endpoint = "hook";
  EXPECT_EQ(send(plain).message, "Enter an HTTPS Webhook endpoint.");
  EXPECT_TRUE(peer.requests().empty());
}

TEST_F(Webhooks, ContentThatGrowsPastOneMebibyteAsHtmlSendsNothing) {
  // 256 KiB of "<" is a quarter of the body; its HTML entities are the rest.
  Job job = this->job(hook());
  job.submission.markdown = std::string(max_markdown_bytes, '<');
  Credentials credentials;
  credentials.webhook = secret;
  const Delivery delivery = send(job, hook(), credentials);
  EXPECT_EQ(delivery.status, Status::failed);
  EXPECT_EQ(delivery.message, "Prepared Webhook content exceeds 1 MiB. Shorten the article.");
  EXPECT_TRUE(peer.requests().empty());
}

}  // namespace
}  // namespace quorvalex_publisher

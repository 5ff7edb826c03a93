// Ghost, DEV and Hashnode against a local HTTPS peer that plays their
// article APIs; the Ghost token is checked with the openssl tool.

#include <gtest/gtest.h>

#include "delivery_fixture.hpp"
#include "openssl_tools.hpp"
#include "quorvalex_publisher/adapters.hpp"
#include "quorvalex_publisher/overseas.hpp"
#include "quorvalex_publisher/store.hpp"

namespace quorvalex_publisher {
namespace {

using nlohmann::json;

// The tests compare these texts with the delivery's message character by character, so rewording
// one in the library means changing it here as well.
constexpr const char* created = "Remote draft created. Review and publish on the platform.";
constexpr const char* published = "Platform reports publication completed.";
constexpr const char* not_verified =
    "Delivery could not be verified. Check the platform before trying again.";
constexpr const char* rejected =
    "The platform rejected the request. Check credentials, permissions and content.";

// The id has 24 hex digits and the secret 64. The second half of the secret is in capitals, so a
// signer that reads lower-case hex alone would fail the token test.
const std::string ghost_id = "0123456789abcdef01234567";
const std::string ghost_secret = "00112233445566778899aabbccddeeff00112233445566778899AABBCCDDEEFF";
const std::string ghost_key = ghost_id + ":" + ghost_secret;
const std::string publication = "65a1b2c3d4e5f60718293a4b";

// Ghost targets carry the peer's own address. DEV and Hashnode targets leave the endpoint empty,
// yet their requests still arrive at the peer through the transport's hooks, which is how the
// tests can read the Host header meant for the real service.
class ArticleApis : public testing::DeliveryTest {
 protected:
  Target ghost(Mode mode) const { return {Platform::ghost, mode, peer.site("/blog/"), "", ""}; }
  static Target devto(Mode mode) { return {Platform::devto, mode, "", "", ""}; }
  static Target hashnode(Mode mode) { return {Platform::hashnode, mode, "", publication, ""}; }

  // The job's snapshot holds exactly the target being delivered. The default credentials are
  // complete, so a test that wants a bad key replaces one field and leaves the rest valid.
  Delivery send(const Target& to, Credentials credentials = secrets()) {
    return deliver(to, job(to), credentials, *transport);
  }
  static Credentials secrets() {
    Credentials credentials;
    credentials.ghost = ghost_key;
    credentials.devto = "dev-key-1";
    credentials.hashnode = "hashnode-token-1";
    return credentials;
  }
};

// The peer's answer has to be set before the send. The test then checks the reported delivery
// first and the captured request second.
TEST_F(ArticleApis, GhostPostCarriesAFreshAdminTokenThatTheKeyVerifies) {
  peer.answer(201, R"({"posts":[{"id":"65f0c0ffee","status":"published",)"
                   R"("url":"https://blog.example/hello/"}]})");
  EXPECT_EQ(send(ghost(Mode::publish)), (Delivery{ghost(Mode::publish), Status::published,
                                                  published, "65f0c0ffee",
                                                  "https://blog.example/hello/"}));
  // This is a copy of the captured request, so the reference to its authorization header taken
  // below stays valid for the rest of the test.
  const auto seen = peer.requests().at(0);
  EXPECT_EQ(seen.target, "/blog/ghost/api/admin/posts/?source=html");
  // Comparing the whole list fixes the order of the headers and also fails if an extra one
  // appears.
  EXPECT_EQ(seen.header_names,
            (std::vector<std::string>{"host", "content-type", "user-agent", "authorization",
                                      "accept-version", "content-length"}));
  EXPECT_EQ(seen.headers.at("content-type"), "application/json");
  EXPECT_EQ(seen.headers.at("user-agent"), "Quorvalex/0.2");
  EXPECT_EQ(seen.headers.at("accept-version"), "v5.0");
  // The fixture's "# Hi" has been rendered to HTML here, which matches source=html in the request
  // target. The text comparison also fixes the key order.
  EXPECT_EQ(seen.body, R"({"posts":[{"html":"<h1>Hi</h1>\n","status":"published","title":"Hello"}]})");

  const std::string& authorization = seen.headers.at("authorization");
  ASSERT_TRUE(authorization.starts_with("Ghost "));
  // Six is the length of "Ghost " with its space.
  const std::string token = authorization.substr(6);
  // The token has three parts joined by dots. With no dot both searches give npos, and with a
  // single dot both give the same position, so the check that they differ covers either case
  // before the cuts below.
  const auto first = token.find('.'), last = token.rfind('.');
  ASSERT_NE(first, last);
  // The signature covers everything before the last dot, that is the encoded header, a dot and the
  // encoded payload. openssl computes it separately from the same secret.
  EXPECT_EQ(token.substr(last + 1),
            testing::openssl_hmac_base64url(ghost_secret, token.substr(0, last)));
  EXPECT_EQ(json::parse(testing::openssl_base64url_decode(token.substr(0, first))),
            (json{{"alg", "HS256"}, {"kid", ghost_id}, {"typ", "JWT"}}));
  // The length leaves out both dots: with dots at 3 and 7 the cut starts at 4 and takes 7 - 3 - 1
  // = 3 characters.
  const json payload =
      json::parse(testing::openssl_base64url_decode(token.substr(first + 1, last - first - 1)));
  EXPECT_EQ(payload.at("aud"), "/admin/");
  // The token lives for 300 seconds from its issue time. The test compares the two claims with
  // each other and not with the clock, so it does not depend on when it runs.
  EXPECT_EQ(payload.at("exp").get<std::uint64_t>(), payload.at("iat").get<std::uint64_t>() + 300);
  // Three members means aud, exp and iat and nothing else.
  EXPECT_EQ(payload.size(), 3u);
}

TEST_F(ArticleApis, GhostAnswersMustMatchTheRequestedMode) {
  // A draft reported for a publish request is unknown, not a success. An id with a space or an
  // empty posts list is unknown too. A link with a query is dropped without spoiling the published
  // status.
  const struct {
    Mode mode;
    const char* body;
    Status status;
    std::optional<std::string> link;
  } cases[] = {
      {Mode::publish, R"({"posts":[{"id":"a1","status":"draft"}]})", Status::unknown, std::nullopt},
      {Mode::draft, R"({"posts":[{"id":"a1","status":"draft","url":"https://b.example/p/"}]})",
       Status::draft_created, "https://b.example/p/"},
      {Mode::publish, R"({"posts":[{"id":"a1","status":"published","url":"https://b.example/?p=1"}]})",
       Status::published, std::nullopt},
      {Mode::draft, R"({"posts":[{"id":"a 1","status":"draft"}]})", Status::unknown, std::nullopt},
      {Mode::draft, R"({"posts":[]})", Status::unknown, std::nullopt},
  };
  for (const auto& c : cases) {
    // Each round replaces the answer before sending, and the streamed body tells which row failed.
    peer.answer(201, c.body);
    const Delivery delivery = send(ghost(c.mode));
    EXPECT_EQ(delivery.status, c.status) << c.body;
    EXPECT_EQ(delivery.link, c.link) << c.body;
  }
}

TEST_F(ArticleApis, GhostKeysOfTheWrongShapeSendNothing) {
  // Without a separator the user is asked for the id:secret form. An id of 23 digits, a secret of
  // 63 or a letter outside hex gets the "valid" wording. In the last row a colon replaces one
  // digit, so the secret part still has 10 + 1 + 53 = 64 characters, and the refusal comes from
  // the signing key message instead.
  const std::pair<std::string, const char*> cases[] = {
      {"", "Enter a Ghost Admin API key (id:secret)."},
      {ghost_id + ghost_secret, "Enter a Ghost Admin API key (id:secret)."},
      {ghost_id.substr(1) + ":" + ghost_secret, "Enter a valid Ghost Admin API key (id:secret)."},
      {ghost_id + ":" + ghost_secret.substr(1), "Enter a valid Ghost Admin API key (id:secret)."},
      {ghost_id + ":" + "g" + ghost_secret.substr(1), "Enter a valid Ghost Admin API key (id:secret)."},
      {ghost_id + ":" + ghost_secret.substr(0, 10) + ":" + ghost_secret.substr(11),
       "Invalid Ghost signing key."},
  };
  for (const auto& [key, message] : cases) {
    Credentials credentials = secrets();
    credentials.ghost = key;
    const Delivery delivery = send(ghost(Mode::draft), credentials);
    EXPECT_EQ(delivery.status, Status::failed) << key;
    EXPECT_EQ(delivery.message, message) << key;
  }
  Target site = ghost(Mode::draft);
  // A site address with a query is refused with the general endpoint message, even though the key
  // is good.
  site.endpoint = "https://blog.example/?preview=1";
  EXPECT_EQ(send(site).message, "Use an HTTPS Webhook URL without credentials, query or fragment.");
  // This covers the key cases and the site address together: none of them may reach the peer.
  EXPECT_TRUE(peer.requests().empty());
}

// The numeric id 42 in the answer is reported as the text "42". A null published_at is what marks
// the article as a draft.
TEST_F(ArticleApis, DevArticleUsesItsApiKeyHeaderAndReportsDraftsByPublishedAt) {
  peer.answer(201, R"({"id":42,"published_at":null,"url":"https://dev.to/me/hello"})");
  EXPECT_EQ(send(devto(Mode::draft)), (Delivery{devto(Mode::draft), Status::draft_created, created,
                                                "42", "https://dev.to/me/hello"}));
  const auto seen = peer.requests().at(0);
  EXPECT_EQ(seen.headers.at("host"), "dev.to");
  EXPECT_EQ(seen.target, "/api/articles");
  EXPECT_EQ(seen.header_names, (std::vector<std::string>{"host", "content-type", "user-agent",
                                                         "api-key", "accept", "content-length"}));
  EXPECT_EQ(seen.headers.at("api-key"), "dev-key-1");
  EXPECT_EQ(seen.headers.at("accept"), "application/vnd.forem.api-v1+json");
  // DEV gets the Markdown unchanged, where Ghost gets HTML.
  EXPECT_EQ(seen.body, R"({"article":{"body_markdown":"# Hi","published":false,"title":"Hello"}})");

  // An id of 0 is no valid id. A missing published_at is not the same as null and proves nothing,
  // a date contradicts a draft request, and an empty date does not confirm a publication.
  const struct {
    Mode mode;
    const char* body;
    Status status;
  } cases[] = {
      {Mode::draft, R"({"id":0,"published_at":null})", Status::unknown},
      {Mode::draft, R"({"id":42})", Status::unknown},
      {Mode::draft, R"({"id":42,"published_at":"2026-01-01T00:00:00Z"})", Status::unknown},
      {Mode::publish, R"({"id":42,"published_at":"2026-01-01T00:00:00Z"})", Status::published},
      {Mode::publish, R"({"id":42,"published_at":""})", Status::unknown},
  };
  for (const auto& c : cases) {
    peer.answer(201, c.body);
    EXPECT_EQ(send(devto(c.mode)).status, c.status) << c.body;
  }
  // The last row was a publish request, so the newest body must carry the flag as true.
  EXPECT_NE(peer.requests().back().body.find(R"("published":true)"), std::string::npos);
}

TEST_F(ArticleApis, RejectionStatusesFailAndEveryOtherAnswerIsUncertain) {
  // The 409 and 500 rows carry a usable id, yet the status code alone makes them uncertain. The
  // padded 201 row is valid JSON followed by enough spaces to exceed max_answer_bytes, so it would
  // count as a draft if the size limit were not applied.
  const struct {
    testing::PeerAnswer answer;
    Status status;
    const char* message;
  } cases[] = {
      {testing::respond(422, R"({"error":"title"})"), Status::failed, rejected},
      {testing::respond(400, R"({"error":"bad"})"), Status::failed, rejected},
      {testing::respond(401, "<html>sign in</html>"), Status::failed, rejected},
      {testing::respond(429, ""), Status::failed, rejected},
      {testing::respond(409, R"({"id":42})"), Status::unknown, not_verified},
      {testing::respond(500, R"({"id":42})"), Status::unknown, not_verified},
      {testing::respond(301, ""), Status::unknown, not_verified},
      {testing::respond(201, "<html></html>"), Status::unknown, not_verified},
      {testing::respond(201,
                        R"({"id":42,"published_at":null})" + std::string(network::max_answer_bytes, ' ')),
       Status::unknown, not_verified},
      {testing::cut_connection(), Status::unknown, not_verified},
  };
  for (const auto& c : cases) {
    peer.answer(c.answer);
    const Delivery delivery = send(devto(Mode::draft));
    EXPECT_EQ(delivery.status, c.status) << c.answer.status;
    EXPECT_EQ(delivery.message, c.message) << c.answer.status;
  }
}

TEST_F(ArticleApis, KeysAreCheckedBeforeSending) {
  // The change is a plain function pointer, which the lambdas below can convert to because they
  // capture nothing. The helper checks the failed status itself and hands back the message.
  const auto message = [&](Target to, void (*change)(Credentials&)) {
    Credentials credentials = secrets();
    change(credentials);
    const Delivery delivery = send(to, credentials);
    EXPECT_EQ(delivery.status, Status::failed);
    return delivery.message;
  };
  EXPECT_EQ(message(devto(Mode::draft), [](Credentials& c) { c.devto = ""; }),
            "Enter a DEV Community API key.");
  // A key of 1025 characters gets the same message as an empty one.
  EXPECT_EQ(message(devto(Mode::draft), [](Credentials& c) { c.devto = std::string(1025, 'k'); }),
            "Enter a DEV Community API key.");
  // A line break inside the key would end its header line and begin another, so the key is refused
  // before a request is built.
  EXPECT_EQ(message(devto(Mode::draft), [](Credentials& c) { c.devto = "key\r\nX-Evil: 1"; }),
            "Enter a valid API key.");
  EXPECT_EQ(message(hashnode(Mode::draft), [](Credentials& c) { c.hashnode = ""; }),
            "Enter a Hashnode personal access token.");
  EXPECT_EQ(message(hashnode(Mode::draft), [](Credentials& c) { c.hashnode = "t\x7f"; }),
            "Enter a valid API key.");
  // This must come before the tabbed key below, because that one does send a request.
  EXPECT_TRUE(peer.requests().empty());
  Credentials tabbed = secrets();
  // A tab is a control character too, but it is allowed inside a header value, so this key passes.
  tabbed.devto = "dev\tkey";
  peer.answer(201, R"({"id":1,"published_at":null})");
  EXPECT_EQ(send(devto(Mode::draft), tabbed).status, Status::draft_created);
}

TEST_F(ArticleApis, ContentThatGrowsPastOneMebibyteAsHtmlSendsNothing) {
  // Ghost takes the HTML: 256 KiB of "<" becomes about 1 MiB of entities.
  Job job = this->job(ghost(Mode::draft));
  // Each "<" becomes the four bytes of "&lt;", so 262144 of them give 1048576 bytes, exactly 1
  // MiB, and the surrounding markup pushes the content over the limit.
  job.submission.markdown = std::string(max_markdown_bytes, '<');
  // The helper send() would build its own short job, so deliver() is called directly with the
  // changed one.
  const Delivery delivery = deliver(ghost(Mode::draft), job, secrets(), *transport);
  EXPECT_EQ(delivery.status, Status::failed);
  EXPECT_EQ(delivery.message, "Prepared content exceeds 1 MiB. Shorten the article.");
  EXPECT_TRUE(peer.requests().empty());
}

TEST_F(ArticleApis, HashnodeSendsTheGraphqlMutationOfTheMode) {
  const std::string id = "65f0c0ffee65f0c0ffee65f0";
  peer.answer(200, R"({"data":{"createDraft":{"draft":{"id":")" + id + R"("}}}})");
  // The draft mutation asks for the id alone, so the delivery has no link.
  EXPECT_EQ(send(hashnode(Mode::draft)),
            (Delivery{hashnode(Mode::draft), Status::draft_created, created, id, std::nullopt}));
  auto seen = peer.requests().at(0);
  EXPECT_EQ(seen.headers.at("host"), "gql.hashnode.com");
  EXPECT_EQ(seen.target, "/");
  // The token stands alone in the header, with no scheme word before it.
  EXPECT_EQ(seen.headers.at("authorization"), "hashnode-token-1");
  EXPECT_EQ(seen.body,
            R"({"query":"mutation QuorvalexDraft($input: CreateDraftInput!) { createDraft(input: $input) { draft { id } } }",)"
            R"("variables":{"input":{"contentMarkdown":"# Hi","publicationId":")" + publication +
                R"(","title":"Hello"}}})");

  peer.answer(200, R"({"data":{"publishPost":{"post":{"id":")" + id +
                       R"(","url":"https://me.hashnode.dev/hello"}}}})");
  EXPECT_EQ(send(hashnode(Mode::publish)),
            (Delivery{hashnode(Mode::publish), Status::published, published, id,
                      "https://me.hashnode.dev/hello"}));
  // Requests are kept in order of arrival, so the publish request is the second one.
  seen = peer.requests().at(1);
  EXPECT_EQ(json::parse(seen.body).at("query"),
            "mutation QuorvalexPublish($input: PublishPostInput!) { publishPost(input: $input) { "
            "post { id url } } }");

  // This fragment has no outer braces, so that each row can add its own errors member. A filled
  // errors list or a null makes the result unknown even though a good id is present, while an
  // empty list is accepted. An id of 10 characters instead of 24 is unknown as well.
  const std::string draft = R"("data":{"createDraft":{"draft":{"id":")" + id + R"("}}})";
  const std::pair<std::string, Status> cases[] = {
      {"{" + draft + R"(,"errors":[{"message":"x"}]})", Status::unknown},
      {"{" + draft + R"(,"errors":[]})", Status::draft_created},
      {"{" + draft + R"(,"errors":null})", Status::unknown},
      {R"({"data":{"createDraft":{"draft":{"id":"65f0c0ffee"}}}})", Status::unknown},
  };
  for (const auto& [body, status] : cases) {
    peer.answer(200, body);
    EXPECT_EQ(send(hashnode(Mode::draft)).status, status) << body;
  }
  // A plain http link makes the whole publication unknown here, unlike the Ghost link with a
  // query, which is merely dropped.
  peer.answer(200, R"({"data":{"publishPost":{"post":{"id":")" + id + R"(","url":"http://x.dev/"}}}})");
  EXPECT_EQ(send(hashnode(Mode::publish)).status, Status::unknown);
}

// These checks need no peer and no fixture, since they look at the target's fields alone.
TEST(ArticleTargets, SubmissionChecks) {
  // An empty string stands for an accepted target; otherwise the error's message is returned.
  const auto check = [](Platform platform, Mode mode, std::string endpoint, std::string username) {
    auto result = overseas::validate_target(Target{platform, mode, endpoint, username, ""});
    return result ? std::string() : result.error().message;
  };
  // Capital hex digits are accepted in a publication ID. The next check drops the last character
  // and fails with 23.
  EXPECT_EQ(check(Platform::hashnode, Mode::draft, "", "65A1B2C3D4E5F60718293A4B"), "");
  EXPECT_EQ(check(Platform::hashnode, Mode::publish, "", "65a1b2c3d4e5f60718293a4"),
            "Enter a 24-character Hashnode publication ID.");
  EXPECT_EQ(check(Platform::hashnode, Mode::draft, "https://gql.example/", publication),
            "Hashnode uses its official API endpoint.");
  // A simulation passes with an odd endpoint and no publication ID, so the Hashnode rules above do
  // not apply to that mode.
  EXPECT_EQ(check(Platform::hashnode, Mode::simulation, "x", ""), "");
  EXPECT_EQ(check(Platform::devto, Mode::draft, "https://dev.example/", ""),
            "DEV Community uses its official API endpoint.");
  // Publishing to Ghost needs an endpoint, while the assisted mode below does without one.
  EXPECT_EQ(check(Platform::ghost, Mode::publish, "", ""), "Enter an HTTPS Webhook endpoint.");
  EXPECT_EQ(check(Platform::ghost, Mode::assisted, "", ""), "");
  EXPECT_EQ(check(Platform::wordpress, Mode::draft, "", ""), "");
}

}  // namespace
}  // namespace quorvalex_publisher

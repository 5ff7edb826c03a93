/*
 * Pins down which JSON texts the record types accept and the exact bytes they are written back as.
 * A table of inputs goes through `read_as`, which picks the record type at run time and hands over
 * to `round_trip`, where the text is parsed and written again. Further tests tie the enumeration
 * names to their numeric values and check the writer without a reader in front of it. Expected
 * texts list their keys alphabetically, because `nlohmann::json` keeps object keys sorted by
 * default.
 */
#include "quorvalex_publisher/records.hpp"

#include <gtest/gtest.h>

#include "quorvalex_publisher/strict_json.hpp"

namespace qp = quorvalex_publisher;
using nlohmann::json;
using qp::strict_json::read_bytes;

namespace {

// Lets one table hold cases for different record types: the C++ type is a template argument, so a
// row carries this tag and `read_as` turns it into the type.
enum class Kind { target, submission, delivery, job, database, credentials, capabilities };

// What the reader makes of `text`: the record written back (for a Database
// the version that was read stands in place of the written 4), or nullopt
// when unreadable.
template <class R>
std::optional<std::string> round_trip(const std::string& text) {
  // Parsing starts from raw bytes rather than a ready `json` value, because faults such as a
  // duplicate key, a byte order mark or trailing text have to be seen by the reader itself.
  std::optional<R> value = read_bytes<R>(text);
  if (!value) return std::nullopt;
  json written = *value;
  // Without this, a row that reads version 3 would show 4 in its result, and the table could not
  // tell whether the version had been read correctly.
  if constexpr (std::is_same_v<R, qp::Database>) written["version"] = value->version;
  return written.dump();
}

// Each case names its record type explicitly, so a new `Kind` needs its own case here; otherwise
// its rows fall through to the final return and look unreadable.
std::optional<std::string> read_as(Kind kind, const std::string& text) {
  switch (kind) {
    case Kind::target:
      return round_trip<qp::Target>(text);
    case Kind::submission:
      return round_trip<qp::Submission>(text);
    case Kind::delivery:
      return round_trip<qp::Delivery>(text);
    case Kind::job:
      return round_trip<qp::Job>(text);
    case Kind::database:
      return round_trip<qp::Database>(text);
    case Kind::credentials:
      return round_trip<qp::Credentials>(text);
    case Kind::capabilities:
      return round_trip<qp::AdapterCapabilities>(text);
  }
  // Reached only if `kind` matches none of the cases above; the function still has to return a
  // value then.
  return std::nullopt;
}

// The full written form of the shortest accepted target: the three optional texts appear as empty
// strings. Other expected values embed it, so a change to how targets are written shows up in many
// rows.
const std::string ghost_draft =
    R"({"endpoint":"","mode":"draft","platform":"ghost","thumbnail":"","username":""})";
// Serves as the expected result for both the object and the positional form of a delivery; the
// absent `remote_id` and `link` are written as null.
const std::string queued =
    R"({"link":null,"message":"m","remote_id":null,"status":"queued","target":)" + ghost_draft +
    "}";
// Doubles as expected output and as input: the job rows splice it into their own text, so it must
// itself stay readable as a submission.
const std::string submission =
    R"({"id":"a","markdown":"# A","targets":[)" + ghost_draft + R"(],"title":"T"})";
// What an empty credentials object or an empty array reads back as: each text is empty and the
// secrets are an empty object.
const std::string no_credentials =
    R"({"devto":"","ghost":"","hashnode":"","webhook":"","webhook_secrets":{},"wechat":"","wordpress":""})";
// Holds no value, which is what `round_trip` answers for a refused text.
const std::optional<std::string> unreadable;

}  // namespace

// Reads each text as the given record and compares the rewritten form, so a row checks acceptance,
// the defaults filled in and the order of positional members together.
TEST(Records, ReadingTable) {
  struct Case {
    Kind kind;
    std::string text;
    // The expected text after rewriting, which often differs from the input: defaults are added,
    // skipped keys vanish and arrays become objects.
    std::optional<std::string> read;
  };
  // Positional order is not the written order: `["ghost","draft","e","u","t"]` fills platform,
  // mode, endpoint, username and thumbnail. Two to five items are accepted there; one or six are
  // refused. Number rows sit on the edges: `created_at` takes 18446744073709551615, the largest
  // unsigned 64-bit value, and refuses the next one, while a version takes 255 and refuses 256.
  // Forms such as `4.0` and `-0` are refused even though their value would fit.
  const Case cases[] = {
      // Target: defaults, positional form, unknown keys, enumeration forms.
      {Kind::target, R"({"platform":"ghost","mode":"draft"})", ghost_draft},
      {Kind::target, R"(["ghost","draft"])", ghost_draft},
      {Kind::target, R"(["ghost","draft","e","u","t"])",
       R"({"endpoint":"e","mode":"draft","platform":"ghost","thumbnail":"t","username":"u"})"},
      {Kind::target, R"(["ghost","draft","","","",""])", unreadable},
      {Kind::target, R"(["ghost"])", unreadable},
      {Kind::target, R"([])", unreadable},
      {Kind::target, R"({"platform":"ghost","mode":"draft","site":"x"})", unreadable},
      {Kind::target, R"({"platform":"ghost","mode":"Draft"})", unreadable},
      {Kind::target, R"({"platform":"Ghost","mode":"draft"})", unreadable},
      {Kind::target, R"({"platform":"ghost","mode":{"draft":null}})", ghost_draft},
      {Kind::target, R"({"platform":"ghost","mode":{"draft":{}}})", unreadable},
      {Kind::target, R"({"platform":"ghost","mode":"draft","endpoint":null})", unreadable},
      {Kind::target, R"({"platform":"ghost","mode":"draft","endpoint":1})", unreadable},
      {Kind::target, R"({"platform":"ghost","mode":"draft","mode":"draft"})", unreadable},
      {Kind::target, "\xEF\xBB\xBF{\"platform\":\"ghost\",\"mode\":\"draft\"}", unreadable},
      {Kind::target, R"("ghost")", unreadable},
      // Submission: every key required, unknown keys refused, nested rules apply.
      {Kind::submission, R"({"id":"a","title":"T","markdown":"# A","targets":[["ghost","draft"]]})",
       submission},
      {Kind::submission, R"(["a","T","# A",[{"platform":"ghost","mode":"draft"}]])", submission},
      {Kind::submission, R"({"id":"a","title":"T","markdown":"# A"})", unreadable},
      {Kind::submission, R"({"id":"a","title":"T","markdown":"# A","targets":[],"x":1})",
       unreadable},
      {Kind::submission,
       R"({"id":"a","title":"T","markdown":"# A","targets":[{"platform":"ghost","mode":"draft","site":"x"}]})",
       unreadable},
      // Delivery: unknown keys skipped; remote_id and link null only in the object form.
      {Kind::delivery, R"({"target":["ghost","draft"],"status":"queued","message":"m"})", queued},
      {Kind::delivery, R"({"target":["ghost","draft"],"message":"m"})", unreadable},
      {Kind::delivery, R"({"target":["ghost","draft"],"status":"queued","message":"m","x":[1]})",
       queued},
      {Kind::delivery, R"([["ghost","draft"],"queued","m",null,null])", queued},
      {Kind::delivery, R"([["ghost","draft"],"queued","m"])", unreadable},
      {Kind::delivery, R"([["ghost","draft"],"queued","m",null])", unreadable},
      {Kind::delivery, R"({"target":["ghost","draft"],"status":"Queued","message":"m"})",
       unreadable},
      {Kind::delivery, R"({"target":["ghost","draft"],"status":"queued","message":null})",
       unreadable},
      {Kind::delivery,
       R"({"target":["ghost","draft"],"status":"published","message":"m","remote_id":"7","link":"https://x/7"})",
       R"({"link":"https://x/7","message":"m","remote_id":"7","status":"published","target":)" +
           ghost_draft + "}"},
      // Job: deliveries default to [], unknown keys skipped, created_at a count.
      {Kind::job, R"({"submission":)" + submission + R"(,"created_at":5})",
       R"({"created_at":5,"deliveries":[],"submission":)" + submission + "}"},
      {Kind::job, R"({"submission":)" + submission + R"(,"created_at":5,"site":"x"})",
       R"({"created_at":5,"deliveries":[],"submission":)" + submission + "}"},
      {Kind::job, R"([)" + submission + R"(,18446744073709551615])",
       R"({"created_at":18446744073709551615,"deliveries":[],"submission":)" + submission + "}"},
      {Kind::job, R"({"submission":)" + submission + R"(,"created_at":4.0})", unreadable},
      {Kind::job, R"({"submission":)" + submission + R"(,"created_at":-1})", unreadable},
      {Kind::job, R"({"submission":)" + submission + R"(,"created_at":-0})", unreadable},
      {Kind::job, R"({"submission":)" + submission + R"(,"created_at":1.5})", unreadable},
      {Kind::job, R"({"submission":)" + submission + R"(,"created_at":"5"})", unreadable},
      {Kind::job, R"({"submission":)" + submission + R"(,"created_at":18446744073709551616})",
       unreadable},
      {Kind::job, R"({"submission":)" + submission + R"(,"created_at":5,"deliveries":[{}]})",
       unreadable},
      // Database: both keys required, version 0 to 255, positional [version, jobs].
      {Kind::database, R"({"version":3,"jobs":[]})", R"({"jobs":[],"version":3})"},
      {Kind::database, R"([255,[]])", R"({"jobs":[],"version":255})"},
      {Kind::database, R"({"version":0,"jobs":[],"note":"x"})", R"({"jobs":[],"version":0})"},
      {Kind::database, R"({"version":256,"jobs":[]})", unreadable},
      {Kind::database, R"({"version":4.0,"jobs":[]})", unreadable},
      {Kind::database, R"({"version":-1,"jobs":[]})", unreadable},
      {Kind::database, R"({"version":-0,"jobs":[]})", unreadable},
      {Kind::database, R"({"jobs":[]})", unreadable},
      {Kind::database, R"({"version":4})", unreadable},
      {Kind::database, R"({"version":4,"jobs":[],"version":4})", unreadable},
      {Kind::database, R"({"version":4,"jobs":[]} [])", unreadable},
      {Kind::database, "", unreadable},
      // Credentials: everything optional, null never a string, unknown keys refused.
      {Kind::credentials, R"({})", no_credentials},
      {Kind::credentials, R"([])", no_credentials},
      {Kind::credentials, R"({"wordpress":null})", unreadable},
      {Kind::credentials, R"({"token":""})", unreadable},
      {Kind::credentials, R"({"webhook_secrets":{"https://a.example/h":"s"}})",
       R"({"devto":"","ghost":"","hashnode":"","webhook":"","webhook_secrets":{"https://a.example/h":"s"},"wechat":"","wordpress":""})"},
      {Kind::credentials, R"({"webhook_secrets":{"https://a.example/h":null}})", unreadable},
      {Kind::credentials, R"({"webhook_secrets":[]})", unreadable},
      // AdapterCapabilities: every key required.
      {Kind::capabilities,
       R"({"platform":"devto","modes":["draft","publish"],"draft":true,"publish":true,"upload_assets":false,"query_result":true,"content_formats":["markdown","html"]})",
       R"({"content_formats":["markdown","html"],"draft":true,"modes":["draft","publish"],"platform":"devto","publish":true,"query_result":true,"upload_assets":false})"},
      {Kind::capabilities,
       R"({"platform":"devto","modes":["Draft"],"draft":true,"publish":true,"upload_assets":false,"query_result":true,"content_formats":[]})",
       unreadable},
      {Kind::capabilities, R"({"platform":"devto","modes":[]})", unreadable},
  };
  for (const Case& c : cases) {
    // An EXPECT lets the remaining rows run after a mismatch, and the input text is printed
    // because the rows have no names.
    EXPECT_EQ(read_as(c.kind, c.text), c.read) << c.text;
  }
}

// Guards the link between each name table and its enumeration, which depends on both being in the
// same order.
TEST(Records, EveryNameOfEachEnumerationReadsBackAndNothingElse) {
  // `sample` is passed just for its type, since a generic lambda can't be given the enumeration by
  // name alone; its value is not used.
  auto check = [](auto names, auto sample) {
    using E = decltype(sample);
    for (std::size_t i = 0; i < names.size(); ++i) {
      auto value = qp::strict_json::read_as<E>(json(names[i]));
      // Stops before the dereference below. An ASSERT returns from the lambda only, so the checks
      // for the other enumerations still run.
      ASSERT_TRUE(value) << names[i];
      // A name's index must equal the enumerator's number. Reordering one side alone, or inserting
      // an entry in the middle of one, fails here.
      EXPECT_EQ(static_cast<std::size_t>(*value), i);
      // Writing is checked as well, so the name survives the trip in both directions.
      EXPECT_EQ(json(*value), json(names[i]));
    }
    // An unknown text must be refused, and so must the number 0, although 0 is the numeric value
    // of the first enumerator.
    EXPECT_FALSE(qp::strict_json::read_as<E>(json("")));
    EXPECT_FALSE(qp::strict_json::read_as<E>(json(0)));
  };
  check(qp::mode_names, qp::Mode{});
  check(qp::status_names, qp::Status{});
  check(qp::platform_names, qp::Platform{});
}

// Starts from a record built in code, so the writer is checked without help from the reader.
// Quotes inside the message are escaped while slashes stay plain.
TEST(Records, WrittenDeliveryBytes) {
  qp::Delivery delivery;
  // The members are platform, mode, endpoint, username and thumbnail, in that order. `remote_id`
  // is left unset on purpose and has to appear as null, not be left out.
  delivery.target = {qp::Platform::ghost, qp::Mode::draft, "https://blog.example", "", ""};
  delivery.status = qp::Status::needs_review;
  delivery.message = "Draft \"1\" created.";
  delivery.link = "https://blog.example/ghost/#/editor/post/1";
  EXPECT_EQ(
      json(delivery).dump(),
      R"({"link":"https://blog.example/ghost/#/editor/post/1","message":"Draft \"1\" created.",)"
      R"("remote_id":null,"status":"needs_review","target":{"endpoint":"https://blog.example",)"
      R"("mode":"draft","platform":"ghost","thumbnail":"","username":""}})");
}

TEST(Records, DatabaseIsAlwaysWrittenAsTheCurrentVersion) {
  qp::Database database;
  // Any version other than 4 would do: the writer ignores the member, so an old history loaded
  // into memory can't be written under its old number.
  database.version = 2;
  EXPECT_EQ(json(database).dump(), R"({"jobs":[],"version":4})");
}

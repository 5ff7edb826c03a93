import { expect, test } from "vitest";
import { linkFromPaste } from "../../../../src/writer/editor/link-from-paste";

test.each([
  ["web address", "site", "https://example.org/a", "[site](https://example.org/a)"],
  ["plain http", "site", "http://example.org", "[site](http://example.org)"],
  ["mail address", "write", "mailto:a@example.org", "[write](mailto:a@example.org)"],
  ["both texts are trimmed", "  site \n", "\thttps://example.org \n", "[site](https://example.org)"],
  ["capital scheme, bracket in the label, parentheses in the target",
    "a]b", "HTTPS://EXAMPLE.ORG/Page_(x)", "[a\\]b](HTTPS://EXAMPLE.ORG/Page_%28x%29)"],
  ["backslashes in the label are doubled", "a\\b", "https://e.org", "[a\\\\b](https://e.org)"],
  ["mixed-case mailto", "x", "MailTo:x@e.org", "[x](MailTo:x@e.org)"],
])("%s", (_name, selected, pasted, link) => {
  expect(linkFromPaste(selected, pasted)).toBe(link);
});

test.each([
  ["nothing selected", "", "https://example.org"],
  ["only blanks selected", "  ", "https://example.org"],
  ["address with a blank inside", "site", "https://example.org/a b"],
  ["scheme alone", "site", "https://"],
  ["text before the address", "site", "see https://example.org"],
  ["other scheme", "site", "ftp://example.org"],
  ["one slash", "site", "https:/example.org"],
  ["two lines", "site", "https://a.org\nhttps://b.org"],
  ["empty paste", "site", ""],
])("no link: %s", (_name, selected, pasted) => {
  expect(linkFromPaste(selected, pasted)).toBeNull();
});

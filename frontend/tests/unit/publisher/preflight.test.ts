import { describe, expect, test } from "vitest";
import { publishPreflight } from "../../../src/publisher/preflight";
import type { Mode, Platform, Target } from "../../../src/publisher/records";

const target = (platform: Platform, mode: Mode, more: Partial<Target> = {}): Target =>
  ({ platform, mode, endpoint: "", username: "", thumbnail: "", ...more });
const simulation = [target("ghost", "simulation")];
const blocking = (title: string, markdown: string, targets: Target[]) =>
  publishPreflight(title, markdown, targets).filter((item) => item.blocking).map((item) => item.message);

describe("title and content limits", () => {
  const emoji = "😀";
  test.each([
    ["120 emoji pass (code points, not bytes or UTF-16 units)", emoji.repeat(120), []],
    ["121 emoji block", emoji.repeat(121), ["Use a title with 1–120 characters."]],
    ["blanks around 120 characters are trimmed", `  ${"a".repeat(120)}  `, []],
    ["a blank title blocks", " \t ", ["Use a title with 1–120 characters."]],
  ])("%s", (_, title, expected) => {
    expect(blocking(title, "Body", simulation)).toEqual(expected);
  });

  test.each([
    ["exactly 262,144 bytes pass", "é".repeat(131_072), []],
    ["one byte more blocks", "é".repeat(131_072) + "a", ["Use nonempty content up to 256 KiB for publishing."]],
    ["blank content blocks", "\n  \n", ["Use nonempty content up to 256 KiB for publishing."]],
  ])("%s", (_, markdown, expected) => {
    expect(blocking("T", markdown, simulation)).toEqual(expected);
  });

  test("no destination or more than 32 block", () => {
    expect(blocking("T", "B", [])).toEqual(["Choose 1–32 destinations."]);
    const webhooks = Array.from({ length: 33 }, (_, i) => target("webhook", "simulation", { endpoint: `https://h.example/${i}` }));
    expect(blocking("T", "B", webhooks)).toEqual(["Choose 1–32 destinations."]);
    expect(blocking("T", "B", webhooks.slice(0, 32))).toEqual([]);
  });
});

test("images and each form of mathematics give their advice once, without blocking", () => {
  const messages = (markdown: string) => publishPreflight("T", markdown, simulation).map((item) => item.message);
  const image = "Embedded images are not uploaded by current publishing adapters. Prepare and attach media in the destination editor.";
  const math = "Check equations in the destination; math is handed off as source text.";
  expect(messages("![chart](chart.png)")).toContain(image);
  expect(messages("See [chart](chart.png)")).not.toContain(image);
  for (const text of ["$$\nx^2\n$$", "costs $x$ here", "\\(a+b\\)"]) expect(messages(text)).toContain(math);
  expect(messages("costs $5\nand $6")).not.toContain(math);
  expect(messages("![a](b) and $x$").filter((message) => message === image || message === math)).toEqual([image, math]);
});

describe("destinations", () => {
  test("webhook addresses that differ only by normalisation are one destination", () => {
    const rows = [
      target("webhook", "webhook", { endpoint: "https://hooks.example" }),
      target("webhook", "webhook", { endpoint: "https://HOOKS.example/" }),
    ];
    expect(blocking("T", "B", rows)).toEqual(["Webhook: choose each destination once."]);
    expect(blocking("T", "B", [target("ghost", "simulation"), target("ghost", "assisted")])).toEqual(["Ghost: choose each destination once."]);
  });

  const unsafe = "WordPress: enter an HTTPS destination without embedded credentials, query or fragment.";
  test.each([
    ["https://blog.example/wp", []],
    ["https://blog.example/?p=1", [unsafe]],
    ["https://blog.example/#top", [unsafe]],
    ["https://me:pw@blog.example/", [unsafe]],
    ["http://blog.example/", [unsafe]],
    ["blog.example", [unsafe]],
  ])("a remote WordPress site %s", (endpoint, expected) => {
    expect(blocking("T", "B", [target("wordpress", "draft", { endpoint, username: "editor" })])).toEqual(expected);
  });

  test("a site with a query in simulation only gets the simulation advice", () => {
    expect(publishPreflight("T", "B", [target("wordpress", "simulation", { endpoint: "https://blog.example/?p=1" })]))
      .toEqual([{ message: "WordPress: simulation sends nothing.", blocking: false }]);
  });

  test("remote targets need their account fields; the advice follows the mode", () => {
    expect(publishPreflight("T", "B", [
      target("wordpress", "draft", { endpoint: "https://blog.example" }),
      target("hashnode", "publish"),
      target("wechat", "draft", { thumbnail: " " }),
      target("webhook", "webhook", { endpoint: "https://hooks.example/in" }),
      target("devto", "draft"),
    ])).toEqual([
      { message: "WordPress: enter the destination username.", blocking: true },
      { message: "WordPress: success creates a remote draft, not a public article.", blocking: false },
      { message: "Hashnode: enter the publication ID.", blocking: true },
      { message: "Hashnode: this delivery requests public publication. Review the queued snapshot before sending.", blocking: false },
      { message: "WeChat: upload a thumbnail and enter its media ID.", blocking: true },
      { message: "WeChat: success creates a remote draft, not a public article.", blocking: false },
      { message: "Webhook: accepted is not published. Check the destination receipt before retrying.", blocking: false },
      { message: "DEV Community: success creates a remote draft, not a public article.", blocking: false },
    ]);
  });

  test("assisted targets carry the version checks except images and math, under the short name or the display name", () => {
    const markdown = `| a | b |\n|---|---|\n| 1 | 2 |\n\n![i](i.png) $x$\n\n${"word ".repeat(60)}`;
    const messages = publishPreflight("Title", markdown, [target("x", "assisted"), target("zhihu", "assisted")]).map((item) => item.message);
    expect(messages.filter((message) => message.startsWith("X: ") || message.startsWith("Zhihu: "))).toEqual([
      "X: finish in the platform editor; preparing a version does not publish it.",
      "X: This version exceeds the 280-character check for a standard X post. Shorten it or choose the platform article editor. Account-specific limits can differ.",
      "X: Check tables in the destination. This text handoff does not preserve table layout.",
      "Zhihu: finish in the platform editor; preparing a version does not publish it.",
    ]);
  });
});

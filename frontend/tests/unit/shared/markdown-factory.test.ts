import { expect, test } from "vitest";
import { createMarkdown } from "../../../src/shared/markdown-factory";

test.each([{}, { math: true }, { linkify: true }, { math: true, linkify: true }])(
  "raw HTML stays text with %j",
  (options) => {
    const html = createMarkdown(options).render('<img src=x onerror="alert(1)">\n\n<b>x</b> <script>y</script>');
    expect(html).not.toMatch(/<(img|b|script)/);
    expect(html).toContain("&lt;img src=x");
  },
);

test("mathematics and bare links are recognised only when asked for", () => {
  const text = "$x$ at https://example.com";
  const types = (options: { math?: boolean; linkify?: boolean }) =>
    createMarkdown(options).parseInline(text, {})[0]!.children!.map((t) => t.type);
  expect(types({})).toEqual(["text"]);
  expect(types({ math: true })).toEqual(["math_inline", "text"]);
  expect(types({ linkify: true })).toEqual(["text", "link_open", "text", "link_close"]);
});

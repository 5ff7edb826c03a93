import { describe, expect, test } from "vitest";
import { cleanSvg } from "../../../../src/shared/mathjax/svg-cleaning";
import { svgMarkup, svgVerticalAlign } from "../../../../src/shared/mathjax/svg-markup";

describe("formula SVG cleaning", () => {
  test.each([
    ["a link", '<a href="javascript:alert(1)"><path d="M0 0"/></a>', '<a><path d="M0 0"/></a>'],
    ["an old-style link", '<a xlink:href="https://e.test/"><g/></a>', "<a><g/></a>"],
    ["style, id and class", '<g style="color: red;" id="status" class="x" fill="red"></g>', '<g fill="red"></g>'],
    ["handlers in any case", '<g onclick="a()" ONLOAD="b()" onmouseover=c></g>', "<g></g>"],
    ["a paint from outside", '<rect fill="url(https://e.test/p.svg#a)" x="0"/>', '<rect x="0"/>'],
    ["a paint of its own", '<rect fill="url(#grad)"/>', '<rect fill="url(#grad)"/>'],
    ["a tag end inside a value", '<g data-latex="<b> id=&quot;x&quot;" id="y"></g>', '<g data-latex="<b> id=&quot;x&quot;"></g>'],
    ["single quotes", "<g title='say \"hi\"' class='c'></g>", '<g title="say &quot;hi&quot;"></g>'],
    ["a comment", "<g><!-- <a href='x'> --></g>", "<g></g>"],
    ["text stays text", "<text>a &lt; b</text>", "<text>a &lt; b</text>"],
  ])("%s", (_name, svg, cleaned) => {
    expect(cleanSvg(svg)).toBe(cleaned);
  });

  test.each([["a stray tag opener", "<g>a < b</g>"], ["a tag left open", '<g id="x"'], ["a quote left open", '<g title="x></g>']])(
    "%s is refused",
    (_name, svg) => {
      expect(cleanSvg(svg)).toBeNull();
    },
  );

  test("the baseline offset is read from the root's style before it goes", () => {
    const serialised = '<mjx-container class="MathJax"><svg style="vertical-align: -0.566ex;" width="1ex"><g/></svg></mjx-container>';
    expect(svgMarkup(serialised)).toBe('<svg width="1ex"><g/></svg>');
    expect(svgVerticalAlign(serialised)).toBe(-0.566);
    expect(svgVerticalAlign('<svg width="1ex"></svg>')).toBe(0);
    expect(svgVerticalAlign('<svg style="vertical-align: calc(1ex)"></svg>')).toBe(0);
  });
});

import { afterAll, beforeAll, describe, expect, test } from "vitest";
import type { Page } from "playwright-core";
import { startHarness, type Harness } from "../harness";
import { openApp } from "./page-setup";

let harness: Harness;
beforeAll(async () => { harness = await startHarness(); });
afterAll(async () => { await harness?.close(); });

interface Finding {
  element: string;
  text: string;
  ratio: number;
  /** Relative luminance of what is behind the text. */
  backdrop: number;
  /** The text sits on the accent colour (primary buttons, the brand mark). */
  onAccent: boolean;
}

/** Picks the colour mode and theme in the appearance panel, as a user does, then shows every banner, dialog and menu. */
async function pageIn(mode: string, skin: string): Promise<Page> {
  const page = await openApp(harness);
  await page.click(".writer-preferences > summary");
  await page.click(`button[aria-label="${mode === "dark" ? "Dark" : "Light"} color mode"]`);
  await page.click(`.appearance-skins button[aria-label^="${skin[0]!.toUpperCase()}${skin.slice(1)}:"]`);
  await page.evaluate(() => {
    for (const id of ["error", "recovery", "external", "import-notice"]) {
      const element = document.getElementById(id);
      if (element) {
        element.hidden = false;
        if (element.textContent?.trim() === "") element.textContent = "Something went wrong.";
      }
    }
    document.querySelector<HTMLDetailsElement>(".writer-preferences")?.setAttribute("open", "");
    for (const dialog of document.querySelectorAll("dialog")) dialog.show();
  });
  return page;
}

/** Every element that shows text of its own, with the contrast of that text against what is behind it. */
function measure(page: Page): Promise<Finding[]> {
  return page.evaluate(() => {
    const parse = (colour: string): [number, number, number, number] => {
      const canvas = document.createElement("canvas").getContext("2d")!;
      canvas.fillStyle = "#000";
      canvas.fillStyle = colour;
      canvas.fillRect(0, 0, 1, 1);
      const [r, g, b, a] = canvas.getImageData(0, 0, 1, 1).data;
      return [r!, g!, b!, a! / 255];
    };
    const over = (top: [number, number, number, number], below: [number, number, number]) =>
      [0, 1, 2].map((i) => top[i]! * top[3] + below[i]! * (1 - top[3])) as [number, number, number];
    const luminance = ([r, g, b]: [number, number, number]) => {
      const channel = (value: number) => {
        const c = value / 255;
        return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
      };
      return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
    };
    const backdrop = (element: Element): [number, number, number] => {
      const chain: Element[] = [];
      for (let node: Element | null = element; node; node = node.parentElement) chain.push(node);
      let colour: [number, number, number] = [255, 255, 255];
      for (const node of chain.reverse()) colour = over(parse(getComputedStyle(node).backgroundColor), colour);
      return colour;
    };
    const accents = ["--accent", "--accent-strong"].map((name) => {
      const probe = document.body.appendChild(document.createElement("span"));
      probe.style.backgroundColor = `var(${name})`;
      const colour = parse(getComputedStyle(probe).backgroundColor).slice(0, 3).join();
      probe.remove();
      return colour;
    });
    const describe = (element: Element) =>
      element.tagName.toLowerCase() + (element.id ? `#${element.id}` : "") + [...element.classList].map((c) => `.${c}`).join("");
    const findings: { element: string; text: string; ratio: number; backdrop: number; onAccent: boolean }[] = [];
    for (const element of document.querySelectorAll("body *")) {
      const own = [...element.childNodes].filter((node) => node.nodeType === Node.TEXT_NODE).map((node) => node.textContent!.trim()).join(" ").trim();
      if (own === "" || element.closest("svg, .cm-gutters, [disabled], :disabled")) continue;
      const box = element.getBoundingClientRect();
      const style = getComputedStyle(element);
      if (box.width === 0 || box.height === 0 || style.visibility === "hidden" || element.closest("[hidden]")) continue;
      const back = backdrop(element);
      const text = over(parse(style.color), back);
      const [light, dark] = [luminance(text), luminance(back)].sort((a, b) => b - a);
      findings.push({
        element: describe(element),
        text: own.slice(0, 40),
        ratio: (light! + 0.05) / (dark! + 0.05),
        backdrop: luminance(back),
        onAccent: accents.includes(back.map(Math.round).join()),
      });
    }
    return findings;
  });
}

describe.each(["light", "dark"])("%s mode", (mode) => {
  test.each(["paper", "grove", "harbor", "ember"])("every text of the %s theme reads at 4.5:1 or better, on the mode's own colours", async (skin) => {
    const page = await pageIn(mode, skin);
    const findings = await measure(page);
    // The sidebar, the header and its buttons, the document bar, the banners, the dialogs, the editor and the open panel.
    expect(findings.length).toBeGreaterThan(80);
    expect(findings.filter((finding) => finding.ratio < 4.5)).toEqual([]);
    // Light controls on a dark page (or the reverse) are a fault even where their text reads.
    const offPalette = findings.filter((finding) => !finding.onAccent && (mode === "dark" ? finding.backdrop > 0.2 : finding.backdrop < 0.5));
    expect(offPalette).toEqual([]);
  });
});

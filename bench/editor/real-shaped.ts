// Documents shaped like real ones: a manual of chapters with prose, links, inline code, fenced code, nested lists,
// tables, notes and screenshots beside it, as reference documentation is written; and the small document typed beside it.
import { pngFile } from "../../frontend/tests/unit/shared/image-fixtures";

/** The pictures a manual shows, by the relative paths its text names. */
export const MANUAL_FIGURES = ["figures/overview.png", "figures/settings.png", "figures/result.png", "figures/errors.png"];

const words = ("the option returns a value when called with an object that holds each setting the caller gives as a "
  + "string or a number and throws an error otherwise so check the result before you use it in later steps").split(" ");

/** A sentence of `length` words drawn in turn from the list, starting at `n`. */
function sentence(n: number, length: number): string {
  const picked = Array.from({ length }, (_, i) => words[(n * 7 + i * 3) % words.length]!);
  return picked[0]!.charAt(0).toUpperCase() + picked.join(" ").slice(1) + ".";
}

function prose(n: number): string {
  return `${sentence(n, 14)} See [\`api.call${n}()\`](#section-${n}) and the *notes* below, `
    + `or read the [guide](https://example.org/guide/${n}.html) for **more**. ${sentence(n + 1, 18)}`;
}

function section(n: number): string {
  const fence = "```";
  return [
    `## Chapter ${n}: \`module.method${n}(options)\``, "",
    prose(n), "",
    `### Parameters`, "",
    `- \`options\` {Object}`,
    `  - \`timeout\` {number} ${sentence(n + 2, 8)} **Default:** \`${n * 10}\`.`,
    `  - \`signal\` {AbortSignal} ${sentence(n + 3, 6)}`,
    `- Returns: {Promise} ${sentence(n + 4, 9)}`, "",
    prose(n + 5), "",
    `${fence}js`,
    `const { method${n} } = require('module');`,
    `const result = await method${n}({ timeout: ${n * 10} });`,
    `if (result.ok) console.log(result.value);`,
    fence, "",
    `| Flag | Meaning | Since |`,
    `| --- | --- | --- |`,
    `| \`F_${n}\` | ${sentence(n + 6, 5)} | v${n % 20}.0.0 |`,
    `| \`G_${n}\` | ${sentence(n + 7, 4)} | v${(n + 3) % 20}.1.0 |`, "",
    `1. ${sentence(n + 8, 10)}`,
    `2. ${sentence(n + 9, 7)}`, "",
    `> **Note:** ${sentence(n + 10, 12)}`, "",
    ...(n % 8 === 0 ? [`![Screenshot of chapter ${n}](${MANUAL_FIGURES[(n / 8) % MANUAL_FIGURES.length]})`, ""] : []),
  ].join("\n");
}

/** A manual of about `bytes` characters. */
export function manualText(bytes: number): string {
  const parts = ["# Module reference", "", prose(0), ""];
  let length = 0;
  for (let n = 1; length < bytes; n++) {
    const s = section(n);
    parts.push(s);
    length += s.length + 1;
  }
  return parts.join("\n");
}

/** Forty short paragraphs under a few headings. */
export function smallText(): string {
  const parts: string[] = [];
  for (let n = 0; n < 40; n++) {
    if (n % 10 === 0) parts.push(`## Part ${n / 10 + 1}`, "");
    parts.push(prose(n), "");
  }
  return parts.join("\n");
}

/** A PNG of `width` × `height` pixels of noise, about as large as a screenshot of that size: it does not compress. */
export function noisePng(width: number, height: number, seed: number): Buffer {
  const rows = Buffer.alloc((width * 3 + 1) * height);
  let state = seed >>> 0;
  for (let i = 0; i < rows.length; i++) {
    state = (state * 1664525 + 1013904223) >>> 0;
    rows[i] = i % (width * 3 + 1) === 0 ? 0 : state >>> 24;
  }
  return pngFile(width, height, rows);
}

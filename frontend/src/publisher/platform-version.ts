// Versions of an article for platforms that take a pasted copy: the template, the length
// check and the advisory warnings. Nothing here sends anything.
import type { Platform } from "./records";
import { markdownPlainText } from "./plain-text";

export type VersionTemplate = "article" | "teaser" | "discussion";

export const versionTemplates: readonly { value: VersionTemplate; label: string }[] = [
  { value: "article", label: "Full article / post" },
  { value: "teaser", label: "Article introduction and link" },
  { value: "discussion", label: "Discussion question and link" },
];

/** Advisory lengths in code points. */
const lengthLimits: Partial<Record<Platform, number>> = { linkedin: 3000, x: 280, instagram: 2200, youtube: 5000 };

const tableCheckPlatforms: ReadonlySet<Platform> = new Set(["linkedin", "x", "instagram", "youtube", "facebook"]);

/** Platforms whose editors take Markdown, so the full article keeps it. */
const markdownPlatforms: ReadonlySet<Platform> = new Set(["medium", "devto", "hashnode", "zhihu", "wordpress", "ghost"]);

export interface VersionCheck {
  count: number;
  limit: number | undefined;
  warnings: string[];
}

export interface PlatformVersion extends VersionCheck {
  content: string;
}

export function codePoints(text: string): number {
  let count = 0;
  for (const _ of text) count++;
  return count;
}

const INLINE_MATH = /\$[^$\n]+\$/;
const DISPLAY_MATH_LINE = /^[ \t]*\$\$/m;
const TABLE_LINE = /^[ \t]*\|.+\|[ \t]*$/m;

export function checkPlatformVersion(platform: Platform, text: string, source: string = text): VersionCheck {
  const count = codePoints(text);
  const limit = lengthLimits[platform];
  const warnings: string[] = [];
  if (limit !== undefined && count > limit) {
    const post = platform === "x" ? "X post" : `${platform} post`;
    warnings.push(
      `This version exceeds the ${limit}-character check for a standard ${post}. Shorten it or choose the platform article editor. Account-specific limits can differ.`,
    );
  }
  const both = `${source}\n${text}`;
  if (both.includes("![")) warnings.push("Upload images in the platform editor and check their placement.");
  if (INLINE_MATH.test(both) || DISPLAY_MATH_LINE.test(both)) {
    warnings.push("Check math in the destination; notation is not converted to platform equations.");
  }
  if (tableCheckPlatforms.has(platform) && TABLE_LINE.test(both)) {
    warnings.push("Check tables in the destination. This text handoff does not preserve table layout.");
  }
  return { count, limit, warnings };
}

const HTTPS_LINK = /^https:\/\/\S+$/i;

export function buildPlatformVersion(
  platform: Platform,
  template: VersionTemplate,
  title: string,
  markdown: string,
  introduction: string,
  link: string,
): PlatformVersion {
  if (link !== "" && !HTTPS_LINK.test(link)) throw new Error("Use an HTTPS article link.");
  const plain = markdownPlainText(markdown).trim();
  const intro = introduction.trim();
  if (template !== "article" && intro === "") {
    throw new Error("Write the introduction or discussion question before generating this version.");
  }
  let content: string;
  if (template === "article") content = markdownPlatforms.has(platform) ? `# ${title}\n\n${markdown}` : `${title}\n\n${plain}`;
  else content = [title, intro, link].filter((part) => part !== "").join("\n\n");
  return { content, ...checkPlatformVersion(platform, content, markdown) };
}

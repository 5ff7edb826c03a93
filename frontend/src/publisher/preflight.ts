// The checks a job passes before it may be queued: blocking items stop the queue button,
// the others are advice to read first.
import { utf8Length } from "../shared/conversion-budget";
import { preflightName } from "./labels";
import { checkPlatformVersion, codePoints } from "./platform-version";
import { isRemoteMode, type Target } from "./records";

export interface PreflightItem {
  message: string;
  blocking: boolean;
}

export const MAX_TITLE_CODE_POINTS = 120;
export const MAX_MARKDOWN_BYTES = 262_144;
export const MAX_TARGETS = 32;

const IMAGE = /!\[[^\]]*\]\([^)]*\)/;
const DISPLAY_MATH = /\$\$[\s\S]*?\$\$/;
const INLINE_MATH = /\$[^$\n]+\$/;
const PAREN_MATH = /\\\([\s\S]*?\\\)/;

function parsedUrl(text: string): URL | undefined {
  try {
    return new URL(text);
  } catch {
    return undefined;
  }
}

function destinationKey(target: Target): string {
  if (target.platform !== "webhook") return target.platform;
  return `webhook:${parsedUrl(target.endpoint)?.href ?? target.endpoint}`;
}

function isSafeSite(endpoint: string): boolean {
  const url = parsedUrl(endpoint);
  return url !== undefined && url.protocol === "https:" && url.username === "" && url.password === ""
    && !endpoint.includes("#") && !endpoint.includes("?");
}

const modeAdvice: Record<string, string> = {
  simulation: ": simulation sends nothing.",
  assisted: ": finish in the platform editor; preparing a version does not publish it.",
  draft: ": success creates a remote draft, not a public article.",
  publish: ": this delivery requests public publication. Review the queued snapshot before sending.",
};

function targetItems(target: Target, name: string, title: string, markdown: string): PreflightItem[] {
  const items: PreflightItem[] = [];
  const block = (message: string) => items.push({ message, blocking: true });
  const remote = isRemoteMode(target.mode);
  const { platform } = target;
  if (remote && (platform === "wordpress" || platform === "ghost" || platform === "webhook") && !isSafeSite(target.endpoint)) {
    block(`${name}: enter an HTTPS destination without embedded credentials, query or fragment.`);
  }
  if (remote && platform === "wordpress" && target.username.trim() === "") block("WordPress: enter the destination username.");
  if (remote && platform === "hashnode" && target.username.trim() === "") block("Hashnode: enter the publication ID.");
  if (remote && platform === "wechat" && target.thumbnail.trim() === "") block("WeChat: upload a thumbnail and enter its media ID.");
  items.push({
    message: target.mode === "webhook"
      ? "Webhook: accepted is not published. Check the destination receipt before retrying."
      : name + modeAdvice[target.mode],
    blocking: false,
  });
  if (target.mode === "assisted") {
    for (const warning of checkPlatformVersion(platform, `${title}\n\n${markdown}`, markdown).warnings) {
      if (!warning.startsWith("Upload images") && !warning.startsWith("Check math")) {
        items.push({ message: `${name}: ${warning}`, blocking: false });
      }
    }
  }
  return items;
}

export function publishPreflight(title: string, markdown: string, targets: readonly Target[]): PreflightItem[] {
  const items: PreflightItem[] = [];
  const trimmedTitle = title.trim();
  if (trimmedTitle === "" || codePoints(trimmedTitle) > MAX_TITLE_CODE_POINTS) {
    items.push({ message: "Use a title with 1–120 characters.", blocking: true });
  }
  if (markdown.trim() === "" || utf8Length(markdown) > MAX_MARKDOWN_BYTES) {
    items.push({ message: "Use nonempty content up to 256 KiB for publishing.", blocking: true });
  }
  if (IMAGE.test(markdown)) {
    items.push({
      message: "Embedded images are not uploaded by current publishing adapters. Prepare and attach media in the destination editor.",
      blocking: false,
    });
  }
  if (DISPLAY_MATH.test(markdown) || INLINE_MATH.test(markdown) || PAREN_MATH.test(markdown)) {
    items.push({ message: "Check equations in the destination; math is handed off as source text.", blocking: false });
  }
  if (targets.length === 0 || targets.length > MAX_TARGETS) items.push({ message: "Choose 1–32 destinations.", blocking: true });
  const seen = new Set<string>();
  for (const target of targets) {
    const name = preflightName(target.platform);
    const key = destinationKey(target);
    if (seen.has(key)) items.push({ message: `${name}: choose each destination once.`, blocking: true });
    seen.add(key);
    items.push(...targetItems(target, name, title, markdown));
  }
  return items;
}

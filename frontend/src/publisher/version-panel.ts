// "Prepare a platform version": an editable copy of the article made from a template, with
// its local plain-text preview, advisory checks and Copy.
import { copyText } from "./clipboard";
import type { PublisherContext } from "./context";
import { button, disclosure, el, labelled } from "./dom";
import { buildPlatformVersion, checkPlatformVersion, versionTemplates, type VersionTemplate } from "./platform-version";
import type { Platform } from "./records";

export interface VersionPanel {
  /** Refreshes the preview, checks and stale note; nothing before the first generation. */
  update(): void;
}

interface Generated {
  title: string;
  markdown: string;
  template: string;
  introduction: string;
  link: string;
}

export function platformVersionPanel(section: HTMLElement, platform: Platform, context: PublisherContext): VersionPanel {
  const template = el("select", { attrs: { "aria-label": `${platform} template` } });
  for (const entry of versionTemplates) template.append(el("option", { text: entry.label, attrs: { value: entry.value } }));
  const introduction = el("textarea", { attrs: { "aria-label": `${platform} introduction` } });
  introduction.rows = 3;
  introduction.maxLength = 5000;
  const link = el("input", { attrs: { "aria-label": `${platform} article link`, autocomplete: "off" } });
  link.type = "url";
  link.spellcheck = false;
  const generate = button("Generate version");
  const version = el("textarea", { className: "publish-version-text", attrs: { "aria-label": `${platform} prepared version` } });
  version.rows = 8;
  version.maxLength = 262_144;
  const previewText = el("div", {
    className: "publish-version-preview",
    attrs: { role: "region", "aria-label": `${platform} draft text preview`, tabindex: "0" },
  });
  const warnings = el("ul", { className: "publish-version-checks", attrs: { "aria-label": `${platform} publishing checks` } });
  const stale = el("p", {
    className: "card-help publish-version-stale",
    text: "Source or template settings changed. This version keeps your edits. Generate again only to replace them.",
  });
  const preview = el("div", { className: "publish-version-preview-block" },
    el("p", { className: "publish-version-preview-title", text: "Local text preview" }),
    previewText,
    el("p", { className: "card-help", text: "The destination editor controls final formatting. Nothing is sent by this preview." }),
    warnings,
    stale);
  preview.hidden = true;
  const copy = button("Copy platform version");
  const status = el("p", { className: "publish-version-status", attrs: { role: "status", "aria-live": "polite", "aria-atomic": "true" } });

  const panel = disclosure("Prepare a platform version", { className: "publish-version" });
  panel.append(
    labelled("Template", template),
    labelled("Your introduction or question (required for short versions)", introduction),
    labelled("Article link (optional)", link),
    generate,
    labelled("Editable platform version", version),
    preview,
    el("div", { className: "button-row" }, copy),
    status,
    el("p", {
      className: "card-help",
      text: "Formatting templates preserve your facts. Short versions use your own introduction, not an automatic summary. Each destination has its own editable version. Nothing is sent by this panel.",
    }),
  );
  section.append(panel);

  let generated: Generated | undefined;
  const current = (): Generated => {
    const { title, markdown } = context.form();
    return { title, markdown, template: template.value, introduction: introduction.value, link: link.value.trim() };
  };

  const update = () => {
    if (!generated) return;
    const check = checkPlatformVersion(platform, version.value, generated.markdown);
    const review = check.warnings.length > 0 ? `${check.warnings.length} checks need review.` : "Review this version before copying.";
    status.textContent = `${check.count} characters.${check.limit !== undefined ? ` Advisory check: ${check.limit}.` : ""} ${review}`;
    previewText.textContent = version.value;
    warnings.replaceChildren(...check.warnings.map((warning) => el("li", { text: warning })));
    warnings.hidden = check.warnings.length === 0;
    preview.hidden = false;
    const now = current();
    stale.hidden = (Object.keys(now) as (keyof Generated)[]).every((key) => now[key] === generated![key]);
  };

  generate.addEventListener("click", () => {
    void context.run(async () => {
      const inputs = current();
      await context.prepare(inputs.markdown);
      const built = buildPlatformVersion(platform, inputs.template as VersionTemplate, inputs.title, inputs.markdown, inputs.introduction, inputs.link);
      version.value = built.content;
      generated = inputs;
      update();
    });
  });
  copy.addEventListener("click", () => {
    void context.run(async () => {
      const content = context.prepare(context.form().markdown).then(() => {
        if (!generated || version.value.trim() === "") throw new Error("Generate and review a version first.");
        update();
        return version.value;
      });
      const written = copyText(content);
      await content;
      await written;
      status.textContent = "Version copied. Paste it into the official editor, review and publish there.";
    });
  });
  version.addEventListener("input", update);
  for (const control of [template, introduction, link]) {
    control.addEventListener("input", update);
    control.addEventListener("change", update);
  }
  // Focus coming in from elsewhere; not the action runner putting it back on Copy, which
  // would replace the copy's own status.
  panel.addEventListener("focusin", (event) => {
    const from = event.relatedTarget;
    if (from instanceof Node && !panel.contains(from)) update();
  });
  panel.addEventListener("toggle", update);
  return { update };
}

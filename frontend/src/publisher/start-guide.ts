// The start guide (Writer snapshot, paste, a safe example) and the steps navigation.
import type { Destinations } from "./destinations";
import { button, el } from "./dom";

export interface StartGuideNeeds {
  workspace: HTMLElement;
  useWriter: HTMLButtonElement;
  title: HTMLInputElement;
  markdown: HTMLTextAreaElement;
  destinations: Destinations;
  say(text: string): void;
  updatePublisherControls(): void;
  getWriterSnapshot(): { title: string; markdown: string };
}

const EXAMPLE_TITLE = "Field notes: a route update";
const EXAMPLE_MARKDOWN = [
  "# Field notes",
  "",
  "The north route is open. Review the lower bridge before sharing this update.",
  "",
  "## Before you publish",
  "",
  "- Check the route details.",
  "- Review each destination copy.",
  "- Keep this Markdown source.",
].join("\n");

const STEP_LINKS = ["Content", "Destinations", "Review", "Results"];

export function setupStartGuide(needs: StartGuideNeeds): void {
  const { workspace, useWriter, title, markdown, destinations, say, updatePublisherControls } = needs;
  const stepList = workspace.querySelector(".publisher-steps");
  const steps = [...(stepList?.children ?? [])] as HTMLElement[];
  steps.forEach((step, index) => {
    step.id = `publisher-step-${index + 1}`;
    step.tabIndex = -1;
  });
  const goTo = (step: HTMLElement | undefined, then?: HTMLElement) => {
    step?.scrollIntoView({ block: "start" });
    (then ?? step)?.focus({ preventScroll: true });
  };

  const paste = button("Paste Markdown", { id: "publish-paste" });
  const demo = button("Load a safe example", { id: "publish-demo" });
  const guide = el("section", { className: "card publish-guide", attrs: { "aria-label": "Start a publishing workflow" } },
    el("div", { className: "button-row" }, useWriter, paste, demo),
    el("p", { className: "card-help", text: "Your Writer draft stays unchanged. Examples use simulation; nothing is sent automatically." }));
  const nav = el("nav", { className: "publish-step-nav", attrs: { "aria-label": "Publishing steps" } });
  const links = el("ol");
  STEP_LINKS.forEach((text, index) => {
    const link = el("a", { text: `${index + 1} ${text}`, attrs: { href: `#publisher-step-${index + 1}` } });
    link.addEventListener("click", (event) => {
      event.preventDefault();
      goTo(steps[index]);
    });
    links.append(el("li", {}, link));
  });
  nav.append(links);
  stepList?.before(guide, nav);

  paste.addEventListener("click", () => {
    markdown.focus();
    say("Paste or type into the Markdown field. Your current content is kept.");
  });
  useWriter.addEventListener("click", () => {
    const snapshot = needs.getWriterSnapshot();
    title.value = snapshot.title.replace(/\.md$/i, "");
    markdown.value = snapshot.markdown;
    title.dispatchEvent(new Event("input", { bubbles: true }));
    updatePublisherControls();
    say("Writer snapshot copied. Review it before queueing.");
  });
  demo.addEventListener("click", () => {
    if (title.value.trim() !== "" || markdown.value.trim() !== "" || destinations.anyChecked()) {
      say("Your current content and destinations were kept. Start with an empty publishing form to load the example.");
      return;
    }
    title.value = EXAMPLE_TITLE;
    markdown.value = EXAMPLE_MARKDOWN;
    for (const platform of ["wordpress", "ghost", "linkedin"] as const) destinations.choose(platform, "simulation");
    title.dispatchEvent(new Event("input", { bubbles: true }));
    updatePublisherControls();
    say("Example loaded. All three destinations use Simulation: nothing will be sent.");
    goTo(steps[0], title);
  });
}

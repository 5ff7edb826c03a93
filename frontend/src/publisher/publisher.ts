// The Publisher workspace's chunk, loaded the first time the Publisher is opened: the content
// form and its checks, the destinations, the queue and the history. Every button runs through
// one action runner, one action at a time.
import { invokeCommand } from "../page/bridge";
import { reportRunningWork } from "../page/running-work";
import { showStatusMessage } from "../shared/status-message";
import { confirmDialog } from "./confirm-dialog";
import type { PublisherContext } from "./context";
import { buildDestinations } from "./destinations";
import { el } from "./dom";
import { createHistory, type RunState } from "./history";
import { buildNetworkForm } from "./network-form";
import { limitCodePoints } from "./code-point-limit";
import { MAX_TITLE_CODE_POINTS, publishPreflight, type PreflightItem } from "./preflight";
import type { PreparedContent } from "./records";
import { setupStartGuide } from "./start-guide";

export interface WriterSnapshot {
  title: string;
  markdown: string;
}

const FALLBACK_FAILURE = "Publisher could not complete this action. Please try again.";
const BROWSER_ONLY = "Open the desktop application to queue and deliver publishing jobs.";

/** Buttons that stay usable while an action runs, and those a plain browser still offers. */
const ALWAYS_ENABLED = new Set(["publish-stop", "publish-confirm-cancel", "publish-confirm-send"]);
const BROWSER_ENABLED = new Set(["publish-use-writer", "publish-demo", "publish-paste"]);

export function sendPublisherRequest<T>(request: object): Promise<T> {
  return invokeCommand<T>("publisher_request", { request });
}

function failureText(failure: unknown): string {
  if (typeof failure === "string") return failure;
  if (failure instanceof Error) return failure.message;
  return FALLBACK_FAILURE;
}

function required<T extends HTMLElement>(id: string): T {
  const found = document.getElementById(id);
  if (!found) throw new Error(`The Publisher page is missing #${id}.`);
  return found as T;
}

export async function setupPublisher(isDesktop: boolean, getWriterSnapshot: () => WriterSnapshot): Promise<void> {
  // Taken once, now: preview headings later get ids that could stand in for these.
  const workspace = required("publisher-workspace");
  const title = required<HTMLInputElement>("publish-title");
  const markdown = required<HTMLTextAreaElement>("publish-markdown");
  const targetsBox = required("publish-targets");
  const queue = required<HTMLButtonElement>("publish-queue");
  const readyHint = required("publish-ready-hint");
  const message = required("publish-message");
  const refresh = required<HTMLButtonElement>("publish-refresh");
  const stop = required<HTMLButtonElement>("publish-stop");
  const jobsBox = required("publish-jobs");
  const useWriter = required<HTMLButtonElement>("publish-use-writer");
  const workspaceButton = document.getElementById("workspace-publisher");

  const state: RunState = { jobs: [], busy: false, stopRequested: false, running: undefined };
  reportRunningWork("publisher-deliveries", () => !stop.hidden);

  const say = (text: string, failure = false) => showStatusMessage(message, text, failure ? "alert" : "status");

  // Filled in below; the runner needs the history and the controls, which need the runner.
  let renderJobs = () => {};
  let updatePublisherControls = () => {};

  const runPublisherAction = async (action: () => Promise<void>): Promise<void> => {
    if (state.busy) return;
    const focused = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    const focusId = focused?.id ?? "";
    const focusKey = focused?.dataset.focusKey;
    state.busy = true;
    updatePublisherControls();
    try {
      await action();
    } catch (failure) {
      say(failureText(failure), true);
    } finally {
      state.busy = false;
      updatePublisherControls();
      renderJobs();
      requestAnimationFrame(() => {
        // Someone who has moved on to another control meanwhile keeps their focus there; a
        // re-rendered control that had it leaves the focus on the page body.
        const now = document.activeElement;
        if (now === null || now === document.body || now === focused) restoreFocus(focused, focusId, focusKey);
      });
    }
  };

  const restoreFocus = (focused: HTMLElement | null, id: string, key: string | undefined) => {
    const byId = id ? document.getElementById(id) : null;
    if (byId) return byId.focus();
    if (key === undefined) return focused?.isConnected ? focused.focus() : undefined;
    const byKey = [...jobsBox.querySelectorAll<HTMLElement>("[data-focus-key]")].find((found) => found.dataset.focusKey === key);
    (byKey ?? refresh).focus();
  };

  const context: PublisherContext = {
    isDesktop,
    send: sendPublisherRequest,
    run: runPublisherAction,
    say,
    form: () => ({ title: title.value, markdown: markdown.value }),
    prepare: (text) => sendPublisherRequest<PreparedContent>({ op: "prepare", markdown: text }),
  };

  // 1. The preflight list, right after the queue button.
  const preflightList = el("ul", { className: "publish-preflight-list" });
  queue.after(el("section", { id: "publish-preflight", className: "publish-preflight", attrs: { "aria-label": "Publishing preflight" } },
    el("h3", { text: "Before you queue" }), preflightList));

  // 2-3. Network route form, then the destination groups and cards.
  const network = buildNetworkForm(targetsBox, context);
  const destinations = buildDestinations(targetsBox, context);
  const history = createHistory({
    container: jobsBox,
    stop,
    state,
    context,
    confirm: confirmDialog(),
    readCredentials: destinations.readCredentials,
    readNetworkSettings: network.readNetworkSettings,
  });
  renderJobs = history.renderJobs;

  const renderPreflight = (): PreflightItem[] => {
    const items = publishPreflight(title.value, markdown.value, destinations.readTargets());
    preflightList.replaceChildren(...items.map((item) =>
      el("li", { text: item.message, className: item.blocking ? "blocking" : "advice", attrs: { "data-blocking": String(item.blocking) } })));
    return items;
  };

  updatePublisherControls = () => {
    for (const control of workspace.querySelectorAll<HTMLButtonElement>("button")) {
      if (ALWAYS_ENABLED.has(control.id)) continue;
      control.disabled = state.busy || (!isDesktop && !BROWSER_ENABLED.has(control.id));
    }
    const missing: string[] = [];
    if (title.value.trim() === "") missing.push("a title");
    if (markdown.value.trim() === "") missing.push("Markdown content");
    if (!destinations.anyChecked()) missing.push("a destination");
    const blocked = renderPreflight().some((item) => item.blocking);
    queue.disabled = state.busy || !isDesktop || missing.length > 0 || blocked;
    queue.setAttribute("aria-busy", String(state.busy));
    readyHint.textContent = missing.length > 0
      ? `Next: add ${missing.join(", ")}.`
      : blocked ? "Resolve the publishing checks below before queueing." : "Ready to queue for the selected destinations.";
  };

  const formInput = () => {
    updatePublisherControls();
    destinations.formChanged();
  };
  limitCodePoints(title, MAX_TITLE_CODE_POINTS);
  title.addEventListener("input", formInput);
  markdown.addEventListener("input", formInput);
  targetsBox.addEventListener("input", () => updatePublisherControls());
  targetsBox.addEventListener("change", () => updatePublisherControls());

  // 4. The start guide and the step navigation.
  setupStartGuide({
    workspace,
    useWriter,
    title,
    markdown,
    say,
    destinations,
    updatePublisherControls,
    getWriterSnapshot,
  });

  // 5. The queue, history and stop buttons.
  queue.addEventListener("click", () => {
    void runPublisherAction(async () => {
      await sendPublisherRequest({
        op: "submit",
        submission: { id: crypto.randomUUID(), title: title.value.trim(), markdown: markdown.value, targets: destinations.readTargets() },
      });
      say("Snapshot queued. Run it in step 4 when ready.");
      await history.refreshJobs();
    });
  });
  refresh.addEventListener("click", () => void runPublisherAction(history.refreshJobs));
  stop.addEventListener("click", () => { state.stopRequested = true; });

  // 6. Choosing the workspace again reloads the history.
  workspaceButton?.addEventListener("click", () => {
    if (isDesktop) {
      void runPublisherAction(history.refreshJobs);
    } else {
      say(BROWSER_ONLY);
      updatePublisherControls();
    }
  });

  // 7.
  updatePublisherControls();
  renderJobs();
  if (isDesktop) await runPublisherAction(history.refreshJobs);
}

// "Deliver and review": the stored jobs with their progress, results and per-delivery
// actions, and the run of a job's queued deliveries one request at a time.
import { invokeCommand } from "../page/bridge";
import { copyFormatted, copyText, supportsFormattedCopy } from "./clipboard";
import type { ConfirmRemoteSend } from "./confirm-dialog";
import type { PublisherContext } from "./context";
import { button, disclosure, el } from "./dom";
import { destinationName, modeLabel, outcomeGuidance, statusLabel } from "./labels";
import { isRemoteMode, type Credentials, type Delivery, type Job, type Network } from "./records";

export interface RunState {
  jobs: Job[];
  busy: boolean;
  stopRequested: boolean;
  running: { id: string; index: number } | undefined;
}

export interface HistoryNeeds {
  container: HTMLElement;
  stop: HTMLElement;
  state: RunState;
  context: PublisherContext;
  confirm: ConfirmRemoteSend;
  readCredentials(): Credentials;
  readNetworkSettings(): Network;
}

export interface History {
  renderJobs(): void;
  refreshJobs(): Promise<void>;
  runQueuedDeliveries(job: Job): Promise<void>;
}

const hasQueued = (job: Job) => job.deliveries.some((delivery) => delivery.status === "queued");

export function createHistory(needs: HistoryNeeds): History {
  const { container, state, context } = needs;

  const refreshJobs = async () => {
    state.jobs = await context.send<Job[]>({ op: "list" });
    renderJobs();
  };

  // Every action on the history ends by loading it again, also when it failed; the failure
  // that ended it is the one shown, not that of the reload.
  const thenRefresh = async (work: () => Promise<unknown>) => {
    try {
      await work();
    } catch (failure) {
      await refreshJobs().catch(() => undefined);
      throw failure;
    }
    await refreshJobs();
  };
  const sendThenRefresh = (request: object) => () => thenRefresh(() => context.send(request));

  const shownStatus = (job: Job, index: number) =>
    state.running?.id === job.submission.id && state.running.index === index ? "sending" : job.deliveries[index]!.status;

  const runQueuedDeliveries = async (job: Job) => {
    const remote = job.deliveries.some((delivery) => delivery.status === "queued" && isRemoteMode(delivery.target.mode));
    if (remote && !(await needs.confirm(job))) return;
    state.stopRequested = false;
    needs.stop.hidden = false;
    await thenRefresh(async () => {
      try {
        let current = job;
        for (;;) {
          const index = current.deliveries.findIndex((delivery) => delivery.status === "queued");
          if (state.stopRequested || index < 0) break;
          state.running = { id: current.submission.id, index };
          renderJobs();
          const reply = await context.send<Job>({
            op: "run_next",
            id: current.submission.id,
            confirmed: remote,
            credentials: needs.readCredentials(),
            network: needs.readNetworkSettings(),
          });
          state.running = undefined;
          state.jobs = state.jobs.map((stored) => (stored.submission.id === reply.submission.id ? reply : stored));
          current = reply;
          renderJobs();
        }
        context.say(state.stopRequested ? "Stopped. Remaining deliveries stay queued." : "Job processed. Review the platform results below.");
      } finally {
        state.running = undefined;
        needs.stop.hidden = true;
      }
    });
  };

  const jobActions = (job: Job): [string, () => Promise<void>][] => {
    const id = job.submission.id;
    const markdown = job.submission.markdown;
    const actions: [string, () => Promise<void>][] = [];
    if (hasQueued(job)) {
      actions.push(["Run queued deliveries", () => runQueuedDeliveries(job)]);
      actions.push(["Cancel queued", sendThenRefresh({ op: "cancel", id })]);
    }
    actions.push(["Copy Markdown", async () => {
      await copyText(Promise.resolve(markdown));
      context.say("Markdown copied.");
    }]);
    if (supportsFormattedCopy()) {
      actions.push(["Copy formatted content", async () => {
        const content = context.prepare(markdown).then((prepared) => ({ html: prepared.html, text: markdown }));
        const written = copyFormatted(content);
        await content;
        await written;
        context.say("Formatted content copied. Paste it into the platform editor.");
      }]);
    }
    actions.push(["Copy HTML source", async () => {
      const html = context.prepare(markdown).then((prepared) => prepared.html);
      const written = copyText(html);
      await html;
      await written;
      context.say("HTML source copied.");
    }]);
    const open = ["queued", "sending", "unknown", "accepted"];
    if (!job.deliveries.some((delivery) => open.includes(delivery.status))) {
      actions.push(["Archive record", sendThenRefresh({ op: "archive", id })]);
    }
    return actions;
  };

  const deliveryActions = (job: Job, delivery: Delivery, index: number): [string, () => Promise<void>][] => {
    const id = job.submission.id;
    const { status, target } = delivery;
    const actions: [string, () => Promise<void>][] = [];
    if (target.platform !== "webhook") {
      actions.push(["Open platform editor", async () => {
        await invokeCommand("publisher_open_editor", { platform: target.platform, endpoint: target.endpoint });
      }]);
    } else if (status === "accepted" || status === "unknown") {
      actions.push(["Check destination status", async () => {
        if (!(await needs.confirm(job, true))) return;
        await sendThenRefresh({
          op: "poll", id, index, confirmed: true, credentials: needs.readCredentials(), network: needs.readNetworkSettings(),
        })();
      }]);
    }
    const reviewed = sendThenRefresh({ op: "reviewed", id, index });
    if (status === "needs_review") actions.push(["Mark reviewed", reviewed]);
    // An accepted delivery whose receiver no longer answers could otherwise never be settled,
    // nor its job archived.
    if (status === "unknown" || status === "accepted") actions.push(["I checked the platform", reviewed]);
    if (status === "failed" || status === "cancelled") actions.push(["Requeue delivery", sendThenRefresh({ op: "retry", id, index })]);
    return actions;
  };

  const progressBar = (max: number, value: number | undefined, label?: string) => {
    const bar = el("progress", label ? { attrs: { "aria-label": label } } : {});
    bar.max = max;
    if (value !== undefined) bar.value = value;
    else bar.removeAttribute("value");
    return bar;
  };

  const renderJob = (job: Job): HTMLElement => {
    const article = el("article", { className: "publish-job" });
    let position = 0;
    const actionButton = (text: string, action: () => Promise<void>) => {
      const made = button(text, { attrs: { "data-focus-key": `${job.submission.id}:${position++}:${text}` } });
      made.disabled = state.busy;
      made.addEventListener("click", () => void context.run(action));
      return made;
    };
    const created = new Date(job.created_at * 1000);
    const snapshot = disclosure("Content snapshot", { className: "publish-snapshot" });
    snapshot.append(el("pre", { text: job.submission.markdown }));
    const actions = el("div", { className: "button-row" });
    for (const [text, action] of jobActions(job)) actions.append(actionButton(text, action));

    const total = job.deliveries.length;
    const processed = job.deliveries.filter((_, index) => !["queued", "sending"].includes(shownStatus(job, index))).length;
    const table = el("table", { className: "publish-results" },
      el("caption", { text: "Delivery checklist" }),
      el("thead", {}, el("tr", {}, ...["Destination", "Mode", "Outcome", "Reference"].map((head) => el("th", { text: head, attrs: { scope: "col" } })))));
    const body = el("tbody");
    const cards = el("div", { className: "publish-deliveries" });
    job.deliveries.forEach((delivery, index) => {
      const status = shownStatus(job, index);
      body.append(el("tr", {},
        el("td", { text: destinationName(delivery.target.platform, delivery.target.endpoint) }),
        el("td", { text: modeLabel(delivery.target.mode) }),
        el("td", { text: statusLabel(status) }),
        el("td", { text: delivery.remote_id || "-" })));
      const settled = status !== "queued" && status !== "sending";
      const card = el("div", { className: "publish-delivery", attrs: { "data-status": status } },
        el("p", {}, el("strong", { text: `${destinationName(delivery.target.platform, delivery.target.endpoint)} · ${statusLabel(status)}` })),
        progressBar(1, status === "sending" ? undefined : settled ? 1 : 0),
        el("p", { text: delivery.message + (delivery.remote_id ? ` Reference: ${delivery.remote_id}` : "") }));
      const guidance = outcomeGuidance[status];
      if (guidance) card.append(el("p", { className: "card-help", text: guidance }));
      const row = el("div", { className: "button-row" });
      for (const [text, action] of deliveryActions(job, delivery, index)) row.append(actionButton(text, action));
      if (row.childElementCount > 0) card.append(row);
      cards.append(card);
    });
    table.append(body);

    article.append(
      el("h3", { text: job.submission.title }),
      el("p", { className: "card-help", text: created.toLocaleString() }),
      snapshot,
      actions,
      progressBar(total, processed, `Publishing progress: ${processed} of ${total}`),
      el("p", { text: `${processed} of ${total} destinations processed. Review outcomes below.` }),
      table,
      cards,
    );
    return article;
  };

  const renderJobs = () => {
    if (state.jobs.length === 0) {
      container.replaceChildren(el("p", { className: "empty-text", text: "No publishing jobs yet." }));
      return;
    }
    container.replaceChildren(...state.jobs.map(renderJob));
  };

  return { renderJobs, refreshJobs, runQueuedDeliveries };
}

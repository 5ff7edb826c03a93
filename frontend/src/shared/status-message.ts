// A workspace's status line, kept in sight at the foot of the workspace: each new answer
// replaces the last, is announced by its role and is briefly highlighted, so an answer to a
// button far up the page is still seen.

export type StatusRole = "status" | "alert";

export function showStatusMessage(element: HTMLElement, content: string | readonly (string | Node)[], role: StatusRole = "status"): void {
  if (element.getAttribute("role") !== role) element.setAttribute("role", role);
  if (typeof content === "string") element.textContent = content;
  else element.replaceChildren(...content);
  element.classList.remove("status-fresh");
  // Reading the layout restarts the highlight when the same class comes back at once.
  void element.offsetWidth;
  element.classList.add("status-fresh");
}

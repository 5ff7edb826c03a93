// The page's main module; each area wires itself in start-up order.
document.querySelector<HTMLDivElement>("#app")!.textContent = "Quorvalex";

// A small element builder: properties become attributes, but for
// `className` and `text` (the text content, never markup).
export function el(tag, props = {}, ...children) {
  const node = document.createElement(tag);
  for (const [key, value] of Object.entries(props)) {
    if (key === 'className')
      node.className = value;
    else if (key === 'text')
      node.textContent = value;
    else
      node.setAttribute(key, value);
  }
  node.append(...children);
  return node;
}

// A caption as the form writes it ("&New") as the page shows it ("New").
export const withoutAmpersand = (text) => text.replace(/&(.)/g, '$1');

// A fetch that answers from a table of routes and records every call.
export interface FetchCall {
  url: string;
  method: string;
  init: RequestInit;
  body: unknown;
}

export type Answer = Response | ((call: FetchCall) => Response | Promise<Response>);

export function json(body: unknown, status = 200): Response {
  return new Response(JSON.stringify(body), { status, headers: { "Content-Type": "application/json" } });
}

export function text(body: string, status = 200): Response {
  return new Response(body, { status });
}

export function empty(status = 204): Response {
  return new Response(null, { status });
}

export class FakeFetch {
  readonly calls: FetchCall[] = [];
  private readonly routes = new Map<string, Answer[]>();

  // Answers for "METHOD path?query" (the path as the address has it); several
  // answers are used in turn, the last one again and again.
  on(key: string, ...answers: Answer[]): this {
    this.routes.set(key, answers);
    return this;
  }

  readonly fetch = async (input: string | URL, init: RequestInit = {}): Promise<Response> => {
    const url = new URL(String(input));
    const method = init.method ?? "GET";
    const body = typeof init.body === "string" ? JSON.parse(init.body) : undefined;
    const call: FetchCall = { url: url.href, method, init, body };
    this.calls.push(call);
    const key = `${method} ${url.pathname}${url.search}`;
    const answers = this.routes.get(key) ?? this.routes.get(`${method} ${url.pathname}`);
    if (!answers) throw new TypeError(`Failed to fetch ${key}`);
    const answer = answers.length > 1 ? answers.shift()! : answers[0]!;
    const reply = typeof answer === "function" ? await answer(call) : answer.clone();
    return reply;
  };

  install(): this {
    (globalThis as { fetch: unknown }).fetch = this.fetch;
    return this;
  }

  paths(): string[] {
    return this.calls.map((c) => `${c.method} ${new URL(c.url).pathname}${new URL(c.url).search}`);
  }
}

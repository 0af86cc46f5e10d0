#!/usr/bin/python3
"""A raw peer of the remote-search service: python3-grpcio with byte-identity
serializers, so the test sees exactly the bytes on the wire. Requests come in as
hex; every outcome is printed as one JSON object on standard output.

  unary TARGET PATH HEX                  one unary call
  stream TARGET PATH HEX [CANCEL_AFTER]   a server stream; cancels after that many
                                          messages (prints the monotonic time)
  online TARGET COUNT                     opens COUNT Online calls, reports how many
                                          stay open and how many were refused
  parallel TARGET COUNT HEX               COUNT Search calls at once
  twopeers TARGET4 TARGET6 HEX CANCELHEX  a search from one address, then a cancel
                                          and a search of the same id from another
"""
import json
import sys
import threading
import time

import grpc

SERVICE = "/RemoteSearch.SearchEngine/"


def identity(data):
    return data


def unary(channel, path, request):
    call = channel.unary_unary(path, request_serializer=identity,
                               response_deserializer=identity)
    try:
        reply = call(request, timeout=30)
        return {"status": "OK", "reply": reply.hex()}
    except grpc.RpcError as error:
        return {"status": error.code().name, "reply": ""}


def open_stream(channel, path, request, timeout=60):
    call = channel.unary_stream(path, request_serializer=identity,
                                response_deserializer=identity)
    return call(request, timeout=timeout)


def read_stream(stream, cancel_after=None):
    messages = []
    result = {"messages": messages}
    try:
        for message in stream:
            messages.append(message.hex())
            if cancel_after is not None and len(messages) >= cancel_after:
                result["cancelled_at"] = time.monotonic()
                stream.cancel()
        result["status"] = "OK"
    except grpc.RpcError as error:
        result["status"] = error.code().name
    return result


def online_counted(target, count):
    channel = grpc.insecure_channel(target)
    streams = [open_stream(channel, SERVICE + "Online", b"") for _ in range(count)]
    # Refused calls end by themselves within the bound; open ones stay.
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        ended = [s for s in streams if not s.is_active()]
        if len(ended) >= count - 4:
            break
        time.sleep(0.05)
    refused = 0
    for stream in streams:
        if not stream.is_active() and stream.code() == grpc.StatusCode.RESOURCE_EXHAUSTED:
            refused += 1
    still_open = sum(1 for s in streams if s.is_active())
    for stream in streams:
        stream.cancel()
    return {"open": still_open, "refused": refused}


def parallel(target, count, request):
    channel = grpc.insecure_channel(target)
    results = [None] * count
    start = time.monotonic()

    def run(i):
        # A later search_id (field 2) replaces the request's: one id per call.
        own = request + b"\x10" + varint(i + 1)
        outcome = read_stream(open_stream(channel, SERVICE + "Search", own, 90))
        outcome["elapsed"] = time.monotonic() - start
        outcome["messages"] = len(outcome["messages"])
        results[i] = outcome

    threads = [threading.Thread(target=run, args=(i,)) for i in range(count)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    return {"results": results}


def two_peers(target4, target6, request, cancel_request):
    first = open_stream(grpc.insecure_channel(target4), SERVICE + "Search", request)
    received = [next(first).hex()]
    other = grpc.insecure_channel(target6)
    cancel = unary(other, SERVICE + "SearchCancel", cancel_request)
    second = open_stream(other, SERVICE + "Search", request)
    second_first = next(second).hex()
    # The first stream must go on delivering after the other peer's calls.
    received.append(next(first).hex())
    received.append(next(first).hex())
    first_active = first.is_active()
    second.cancel()
    first.cancel()
    return {"cancel": cancel["status"], "second_first": second_first,
            "first_received": len(received), "first_active": first_active}


def hex_argument(text):
    """Hex bytes, or "@" and a file that holds them."""
    if text.startswith("@"):
        with open(text[1:], encoding="ascii") as source:
            text = source.read()
    return bytes.fromhex(text)


def varint(value):
    out = bytearray()
    while True:
        byte = value & 0x7F
        value >>= 7
        if value:
            out.append(byte | 0x80)
        else:
            out.append(byte)
            return bytes(out)


def main(args):
    command = args[0]
    if command == "unary":
        out = unary(grpc.insecure_channel(args[1]), args[2], hex_argument(args[3]))
    elif command == "stream":
        cancel_after = int(args[4]) if len(args) > 4 else None
        stream = open_stream(grpc.insecure_channel(args[1]), args[2], hex_argument(args[3]))
        out = read_stream(stream, cancel_after)
    elif command == "online":
        out = online_counted(args[1], int(args[2]))
    elif command == "parallel":
        out = parallel(args[1], int(args[2]), hex_argument(args[3]))
    elif command == "twopeers":
        out = two_peers(args[1], args[2], hex_argument(args[3]), hex_argument(args[4]))
    else:
        raise SystemExit("unknown command " + command)
    print(json.dumps(out), flush=True)


if __name__ == "__main__":
    main(sys.argv[1:])

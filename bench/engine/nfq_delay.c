// nfq_delay: holds every packet of an NFQUEUE for a fixed time before accepting it,
// in arrival order. A stand-in for netem's delay on kernels without netem.
//
//   nfq_delay QUEUE_NUM DELAY_MS
//
// Only packet metadata is copied to user space; verdicts keep the order in which
// packets arrived, so a constant delay never reorders a flow.
#include <arpa/inet.h>
#include <errno.h>
#include <getopt.h>
#include <libnetfilter_queue/libnetfilter_queue.h>
#include <linux/netfilter.h>
#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>

#include "cli/usage.h"

#define RING 1048576

static uint32_t ring_id[RING];
static int64_t ring_due[RING];
static size_t head, tail;
static int64_t delay_us;

static int64_t now_us(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (int64_t)ts.tv_sec * 1000000 + ts.tv_nsec / 1000;
}

static int on_packet(struct nfq_q_handle* qh, struct nfgenmsg* msg, struct nfq_data* nfa,
                     void* data) {
  (void)msg;
  (void)data;
  struct nfqnl_msg_packet_hdr* ph = nfq_get_msg_packet_hdr(nfa);
  if (!ph) return 0;
  uint32_t id = ntohl(ph->packet_id);
  if (tail - head >= RING) return nfq_set_verdict(qh, id, NF_ACCEPT, 0, NULL);
  ring_id[tail % RING] = id;
  ring_due[tail % RING] = now_us() + delay_us;
  tail++;
  return 0;
}

static void release_due(struct nfq_q_handle* qh) {
  int64_t now = now_us();
  while (head < tail && ring_due[head % RING] <= now) {
    nfq_set_verdict(qh, ring_id[head % RING], NF_ACCEPT, 0, NULL);
    head++;
  }
}

int main(int argc, char** argv) {
  static const struct option options[] = {{"help", no_argument, NULL, 'h'}, {NULL, 0, NULL, 0}};
  const char* usage = "usage: nfq_delay QUEUE_NUM DELAY_MS\n";
  for (int opt; (opt = getopt_long(argc, argv, "", options, NULL)) != -1;) {
    return AnswerUsage(usage, opt == 'h');
  }
  if (argc - optind != 2) return AnswerUsage(usage, 0);
  int queue = atoi(argv[optind]);
  delay_us = (int64_t)(atof(argv[optind + 1]) * 1000);
  struct nfq_handle* h = nfq_open();
  if (!h) return perror("nfq_open"), 1;
  nfq_unbind_pf(h, AF_INET);
  if (nfq_bind_pf(h, AF_INET) < 0) return perror("nfq_bind_pf"), 1;
  struct nfq_q_handle* qh = nfq_create_queue(h, queue, &on_packet, NULL);
  if (!qh) return perror("nfq_create_queue"), 1;
  if (nfq_set_mode(qh, NFQNL_COPY_META, 0) < 0) return perror("nfq_set_mode"), 1;
  nfq_set_queue_maxlen(qh, 65536);
  nfq_set_queue_flags(qh, NFQA_CFG_F_FAIL_OPEN, NFQA_CFG_F_FAIL_OPEN);
  nfnl_rcvbufsiz(nfq_nfnlh(h), 64 * 1024 * 1024);
  int fd = nfq_fd(h);
  char buf[65536];
  fprintf(stderr, "nfq_delay: queue %d, %.1f ms\n", queue, delay_us / 1000.0);
  for (;;) {
    int timeout = -1;
    if (head < tail) {
      int64_t wait = ring_due[head % RING] - now_us();
      timeout = wait <= 0 ? 0 : (int)((wait + 999) / 1000);
    }
    struct pollfd p = {fd, POLLIN, 0};
    int ready = poll(&p, 1, timeout);
    if (ready > 0) {
      for (;;) {
        ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n < 0) {
          if (errno == ENOBUFS) continue;  // kernel dropped messages; keep going
          break;
        }
        nfq_handle_packet(h, buf, (int)n);
      }
    }
    release_due(qh);
  }
}

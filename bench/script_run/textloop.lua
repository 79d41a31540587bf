-- The same program as textloop.kvs (strcopy is string.sub, len is #), with global variables.
s = ""
w = "abcdefghijklmnopqrstuvwxyz"
n = 0
for i = 1, 300000 do
  k = i - (i // 26) * 26 + 1
  c = string.sub(w, k, k + 1)
  s = s .. c .. "-"
  n = n + #s
  if #s > 60 then
    s = string.sub(s, 4, 43)
  end
end
print(n)

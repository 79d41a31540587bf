-- The same program as loop.kvs. Script variables are global, so these are too.
t = 0
j = 0
a = {}
p = "abc"
for i = 1, 1000000 do
  t = t + i * 2 - 1
  j = j + 1
  if j >= 100 then
    j = 0
  end
  a[j] = t
  s = p .. "x"
end
